#pragma once
// The program's windows and modules, made once for a whole test program: questionnaire windows
// need the main window, and everything needs the store, the logger and the server modules.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "FormOpenDialog.h"
#include "../../data/tests/ServerFixture.h"
#include "ThreadHttp.h"
#include "QuestionnaireFixture.h"
#include "WorkstationGlobals.h"

class TWorkstationEnvironment : public ::testing::Environment {
public:
    // The search dialog too, for the tests that open it.
    explicit TWorkstationEnvironment(bool withOpenDialog = false) : withOpenDialog_(withOpenDialog) {}

    void SetUp() override
    {
        folder = std::make_unique<TTempFolder>();
        ApplicationStore = new TApplicationStore(folder->File("pelorin.ini"), "");
        Logger = new TLogger(ApplicationStore);
        CreateHttpThreadLock();
        SetRequestCopyFolderSource([this] { return folder->Path(); });
        SetServerSettingsSource(ServerSettingsOfTheDialog);
        TdmOraSoap::IsApplicationActive = [] { return true; };
        Application->CreateForm(MainForm);
        fmSettings = new TfmSettings(Application);
        dmOraSoap = new TdmOraSoap(Application);
        dmLorSQLite = new TdmLorSQLite(Application);
        fmUserLogin = new TfmUserLogin(Application);
        fmUserLogin->Hide();
        if (withOpenDialog_)
            fmOpenDialog = new TfmOpenDialog(Application);
        MainForm->SetBounds(0, 0, 1000, 760);
        MainForm->Show();
    }
    void TearDown() override
    {
        if (withOpenDialog_)
            FreeGlobal(fmOpenDialog);
        FreeWorkstationGlobals(false);
        folder.reset();
    }

    std::unique_ptr<TTempFolder> folder;

private:
    bool withOpenDialog_;
};

// Registers the environment of a test program.
inline TWorkstationEnvironment* AddWorkstationEnvironment(bool withOpenDialog = false)
{
    return static_cast<TWorkstationEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new TWorkstationEnvironment(withOpenDialog)));
}

// A program folder of the test's own holding the demo form descriptions, settings of a first
// start in a config folder of its own, and the login dialog's dictionaries in the local database.
inline void UseDemoProgram(const TTestFolder& root, std::string& program, std::unique_ptr<TEnvironmentGuard>& xdg)
{
    xdg = std::make_unique<TEnvironmentGuard>("XDG_CONFIG_HOME", (root / "config").c_str());
    program = root / "program/";
    std::filesystem::create_directories(program);
    for (const char* form : {"anketa.xml", "find.xml"})
        std::filesystem::copy_file(std::string(PELORIN_BIN_DIR) + "/" + form, program + form);
    SetExecutablePath(program + "pelorin");
    fmSettings->cbAnketaForm->ClearItems();
    fmSettings->cbImageSize->SetItemIndex(fmSettings->cbImageSize->IndexOf("100000"));
    ResetAnketaColumns();
    FillDictionaries(*dmLorSQLite->Connection());
    for (auto [source, table] : {std::pair{fmUserLogin->dsLookup, "tmp_dictionary"},
                                 std::pair{fmUserLogin->dsTreeLookup, "tmp_tdictionary"}}) {
        source->SetDataSet(nullptr);
        dmLorSQLite->BindDataSource(source, table);
        source->DataSet()->Open();
    }
}

// The settings dialog pointed at the demo account of an emulator on this machine.
inline void UseDemoAccount()
{
    fmSettings->leIp->SetText("127.0.0.1");
    fmSettings->leSchema->SetText("kvadu");
    fmSettings->UserName = "demo";
    fmSettings->Password = "demo";
}
