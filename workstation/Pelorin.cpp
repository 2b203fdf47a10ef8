#include "Pelorin.h"

#include "DataLorSQLite.h"
#include "DataOraSoap.h"
#include "FormOpenDialog.h"
#include "FormSettings.h"
#include "FormUserLogin.h"
#include "ServerSettings.h"
#include "ThreadHttp.h"
#include "classFormFiles.h"
#include "FormSplashOpenOffice.h"
#include "Forms.h"
#include "Streams.h"
#include "SysUtils.h"
#include "about2.h"
#include "classFileVersionInfo.h"
#include "classLogger.h"
#include "main.h"
#include "versionResource.h"

void CreateProcessGlobals()
{
    SetOwnVersionResource(PelorinVersionResource());
    // In this order: the login dialog's column lists (constants), the transfer lock,
    CreateHttpThreadLock();
    // the clipboard reference, the camera library, then
    CreateApplicationStoreAndLogger();
    // and last the questionnaire column lists.
    ResetAnketaColumns();
}

std::string CommandLineOf(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "-v")
        return std::string("-v") + argv[2];
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

namespace {

void WriteVersionFile(const std::string& fileName)
{
    TFileStream file(fileName, fmCreate);
    file.WriteString("SET VERSION=" + TFileVersionInfo(Application).GetValue("FileVersion"));
}

} // namespace

int WinMain(const std::string& commandLine)
{
    if (commandLine.compare(0, 2, "-v") == 0) {
        WriteVersionFile(commandLine.substr(2));
        return 0;
    }
    Application->HelpFile = ChangeFileExt(Application->ExeName(), ".chm");
    Application->Initialize();
    SetServerSettingsSource(ServerSettingsOfTheDialog);
    SetRequestCopyFolderSource(PerUserFolder);
    Application->CreateForm(MainForm);
    Application->CreateForm(fmSettings);
    Application->CreateForm(dmOraSoap);
    Application->CreateForm(dmLorSQLite);
    Application->CreateForm(fmUserLogin);
    Application->CreateForm(fmOpenDialog);
    Application->CreateForm(fmSplashOO);
    Application->CreateForm(AboutBox);
    // The login dialog shows the main window once the operator is in.
    Application->ShowMainForm = false;
    Application->Run();
    return 0;
}

bool ReplaceFirst(std::string& text, const std::string& search, const std::string& replacement)
{
    size_t at = text.find(search);
    if (search.empty() || at == std::string::npos)
        return false;
    text.replace(at, search.size(), replacement);
    return true;
}
