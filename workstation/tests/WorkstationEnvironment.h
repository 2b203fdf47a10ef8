#pragma once
// The program's windows and modules, made once for a whole test program: questionnaire windows
// need the main window, and everything needs the store, the logger and the server modules.

#include <gtest/gtest.h>

#include <memory>

#include "FormOpenDialog.h"
#include "../../data/tests/ServerFixture.h"
#include "ThreadHttp.h"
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
