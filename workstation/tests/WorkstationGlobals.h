#pragma once
// Freeing what a test made of the program's process-wide windows, modules and services.

#include "DataLorSQLite.h"
#include "DataOraSoap.h"
#include "FormSettings.h"
#include "FormUserLogin.h"
#include "ServerSettings.h"
#include "classApplicationStore.h"
#include "classLogger.h"
#include "main.h"

template <class T> void FreeGlobal(T*& global)
{
    delete global;
    global = nullptr;
}

// The login first, the store last: each may still use the ones after it while it goes.
// The main window is freed too unless the application owns it.
inline void FreeWorkstationGlobals(bool mainFormToo)
{
    FreeGlobal(fmUserLogin);
    FreeGlobal(dmLorSQLite);
    FreeGlobal(dmOraSoap);
    FreeGlobal(fmSettings);
    if (mainFormToo)
        FreeGlobal(MainForm);
    SetServerSettingsSource(nullptr);
    SetRequestCopyFolderSource(nullptr);
    FreeGlobal(Logger);
    FreeGlobal(ApplicationStore);
}
