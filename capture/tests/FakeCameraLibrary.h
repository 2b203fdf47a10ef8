#pragma once
// A camera library that a test scripts, as a table of entry points: what each call answers,
// the calls made, the handler and the image it was given, the wait window shown meanwhile.

#include <string>
#include <vector>

#include "Belmox_lib.h"
#include "FormWaitCameraAction.h"
#include "StdCtrls.h"

// What the stand-in library answers and what it was asked.
struct TScript {
    std::vector<bool> show = {true}; // answers of _ShowDialog in turn; the last one repeats
    bool create = true, collect = true, connect = true;
    int count = 1, startRC = 0;
    std::vector<std::string> calls;
    std::string settingsFile;
    TCameraEventHandler handler;
    TJPEGImage* lent = nullptr;
    std::string waitDuringCreate, waitDuringClose; // the wait window's text then; "-" none
};
inline TScript* script = nullptr;
using Calls = std::vector<std::string>;

inline std::string WaitText() { return fmWaitCameraAction ? fmWaitCameraAction->lbText->Caption() : "-"; }

inline bool FakeCreate(const char* name)
{
    script->calls.push_back("_Create");
    script->settingsFile = name;
    script->waitDuringCreate = WaitText();
    return script->create;
}
inline void FakeClose()
{
    script->calls.push_back("_Close");
    script->waitDuringClose = WaitText();
}
inline int FakeStartRC()
{
    script->calls.push_back("_StartRC");
    return script->startRC;
}
inline bool FakeCollectCameras()
{
    script->calls.push_back("_CollectCameras");
    return script->collect;
}
inline int FakeCamerasCount()
{
    script->calls.push_back("_CamerasCount");
    return script->count;
}
inline bool FakeConnect(int index)
{
    script->calls.push_back("_Connect(" + std::to_string(index) + ")");
    return script->connect;
}
inline bool FakeShowDialog(TCameraEventHandler handler, const char* name)
{
    script->calls.push_back("_ShowDialog(" + std::string(name) + ")");
    script->handler = handler;
    const bool answer = script->show.front();
    if (script->show.size() > 1)
        script->show.erase(script->show.begin());
    return answer;
}
inline void FakeCloseDialog() { script->calls.push_back("_CloseDialog"); }
inline bool FakeSetImageConteiner(TJPEGImage* image)
{
    script->calls.push_back(image ? "_SetImageConteiner" : "_SetImageConteiner(null)");
    script->lent = image;
    return true;
}
inline bool FakeRestartVideo()
{
    script->calls.push_back("_RestartVideo");
    return true;
}

inline TBelmoxEntryPoints FakeTable(bool optional = true)
{
    TBelmoxEntryPoints t;
    t.Create = FakeCreate;
    t.Close = FakeClose;
    t.StartRC = FakeStartRC;
    t.CollectCameras = FakeCollectCameras;
    t.CamerasCount = FakeCamerasCount;
    t.Connect = FakeConnect;
    t.ShowDialog = FakeShowDialog;
    if (optional) {
        t.CloseDialog = FakeCloseDialog;
        t.SetImageConteiner = FakeSetImageConteiner;
        t.RestartVideo = FakeRestartVideo;
    }
    return t;
}

