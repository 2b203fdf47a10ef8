/*
 * Keeps settings in one ini file and uses them to save and restore window placement. Every access
 * selects a section and key in shared members and then reads or writes through them, so the lock
 * is held over both steps. Public methods call each other while holding that lock, so it must
 * allow the same thread to enter again. Writes go to disk at once, and the placement methods are
 * built from the integer reads and writes.
 */
#include "classApplicationStore.h"

#include <algorithm>

#include "Controls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "IniFiles.h"
#include "Streams.h"
#include "SyncObjs.h"
#include "SysUtils.h"

TApplicationStore* ApplicationStore = nullptr;

TSafeThreadWrapper::TSafeThreadWrapper(TCriticalSection* lock) : lock_(lock)
{
    if (lock_)
        lock_->Enter();
}

TSafeThreadWrapper::~TSafeThreadWrapper()
{
    if (lock_)
        lock_->Leave();
}

// --- the file and its values ----------------------------------------------------------

TApplicationStore::TApplicationStore(const std::string& path, const std::string& defaultText)
{
    // Any extension is replaced: "dir/camera.txt" becomes "dir/camera.ini".
    const std::string fileName = ChangeFileExt(path, ".ini");
    if (!FileExists(fileName)) {
        try {
            // The stream lives only inside the try block, so the file is closed before the ini
            // object below opens it.
            TFileStream file(fileName, fmCreate);
            file.WriteString(defaultText);
        } catch (const Exception&) {
            // The store still works in memory; each write will then report its own failure.
            MessageBox("Невозможно создать файл " + fileName, "Файловая ошибка", MB_OK);
        }
    }
    ini_ = std::make_unique<TMemIniFile>(fileName);
    lock_ = std::make_unique<TCriticalSection>();
}

TApplicationStore::~TApplicationStore() = default;

// The selection stays until the next call replaces it. Readers and writers call this under their
// own guard, or another thread could change the key between selection and use.
TApplicationStore& TApplicationStore::SelectKey(const TIniIdent& ident)
{
    TSafeThreadWrapper guard(lock_.get());
    section_ = ident.Section;
    key_ = ident.Key;
    return *this;
}

std::string TApplicationStore::ReadString(const TIniIdent& ident)
{
    TSafeThreadWrapper guard(lock_.get());
    SelectKey(ident);
    return ini_->ReadString(section_, key_, "");
}

int TApplicationStore::ReadInteger(const TIniIdent& ident)
{
    TSafeThreadWrapper guard(lock_.get());
    SelectKey(ident);
    // A missing key yields "00", which converts to 0. Other text raises EConvertError, which
    // ReadPlacementValue relies on.
    return StrToInt(ini_->ReadString(section_, key_, "00"));
}

double TApplicationStore::ReadFloat(const TIniIdent& ident)
{
    // The guard is inside the try block, so the lock is already released when the handler returns
    // 0.
    try {
        TSafeThreadWrapper guard(lock_.get());
        SelectKey(ident);
        return ini_->ReadFloat(section_, key_, 0);
    } catch (...) {
        return 0;
    }
}

TApplicationStore& TApplicationStore::WriteString(const TIniIdent& ident, const std::string& text)
{
    TSafeThreadWrapper guard(lock_.get());
    SelectKey(ident);
    ini_->WriteString(section_, key_, text);
    // The value is already changed in memory here; if saving raises, the wait is skipped and the
    // caller gets the exception.
    ini_->UpdateFile();
    Sleep(10);
    return *this;
}

TApplicationStore& TApplicationStore::WriteInteger(const TIniIdent& ident, int value)
{
    TSafeThreadWrapper guard(lock_.get());
    SelectKey(ident);
    ini_->WriteString(section_, key_, IntToStr(value));
    ini_->UpdateFile();
    // The lock is held during the wait, so other threads using the store wait too. A form with a
    // splitter makes seven such writes, at least 700 ms.
    Sleep(100);
    return *this;
}

TApplicationStore& TApplicationStore::WriteFloat(const TIniIdent& ident, double value)
{
    TSafeThreadWrapper guard(lock_.get());
    SelectKey(ident);
    ini_->WriteFloat(section_, key_, value);
    ini_->UpdateFile();
    Sleep(10);
    return *this;
}

std::string TApplicationStore::GetLogFileName()
{
    TSafeThreadWrapper guard(lock_.get());
    SelectKey(TIniIdent("LogFile"));
    std::string logFile = ini_->ReadString(section_, key_, "");
    // An empty value names no file that could ever be written.
    return logFile.empty() ? ChangeFileExt(ini_->FileName(), ".log") : logFile;
}

// --- window placement ------------------------------------------------------------------

void TApplicationStore::SaveFormPlacement(TForm* form)
{
    // The outer guard keeps the values of one window together; each WriteInteger enters the lock
    // again.
    TSafeThreadWrapper guard(lock_.get());
    const std::string section = form->Name();
    const TWindowState state = form->WindowState();
    WriteInteger(TIniIdent(section, "State"), int(state));
    // A maximized window leaves its stored bounds alone, so the last ones from another state
    // remain in the file.
    if (state != wsMaximized) {
        WriteInteger(TIniIdent(section, "Left"), form->Left());
        WriteInteger(TIniIdent(section, "Top"), form->Top());
        WriteInteger(TIniIdent(section, "Width"), form->Width());
        WriteInteger(TIniIdent(section, "Height"), form->Height());
    }
    // The result is null both when no component has this name and when it is not a splitter.
    if (auto* splitter = dynamic_cast<TSplitter*>(form->FindComponent("spForm"))) {
        WriteInteger(TIniIdent(section, "SplitterLeft"), splitter->Left());
        WriteInteger(TIniIdent(section, "SplitterTop"), splitter->Top());
    }
}

// A stored value that is no integer counts as missing, so one bad line in the file
// never keeps a window from opening.
int TApplicationStore::ReadPlacementValue(const std::string& section, const char* key)
{
    try {
        return ReadInteger(TIniIdent(section, key));
    } catch (const EConvertError&) {
        return 0;
    }
}

// The size is restored before the position, because centring computes with the form's new width
// and height.
void TApplicationStore::RestoreFormPlacement(TForm* form)
{
    TSafeThreadWrapper guard(lock_.get());
    const std::string section = form->Name();

    const int width = ReadPlacementValue(section, "Width");
    if (width > 0)
        form->SetWidth(width);
    const int height = ReadPlacementValue(section, "Height");
    if (height > 0)
        form->SetHeight(height);

    // The stored position counts only when both sizes are stored; otherwise the form is centred.
    if (width != 0 && height != 0) {
        form->SetLeft(ReadPlacementValue(section, "Left"));
        form->SetTop(ReadPlacementValue(section, "Top"));
    } else {
        // Centres over the owner if that is a form, else over the main form, else on the screen.
        // With a reference at left 100 and width 800, a form 600 wide goes to 100 + 100 = 200. A
        // form wider than the reference starts at its left edge, since the offset is never
        // negative.
        TForm* reference = dynamic_cast<TForm*>(form->Owner());
        if (!reference && form->FormStyle() != fsMDIForm && Application)
            reference = Application->MainForm();
        if (reference && reference != form) {
            form->SetLeft(reference->Left() + std::max(0, (reference->Width() - form->Width()) / 2));
            form->SetTop(reference->Top() + std::max(0, (reference->Height() - form->Height()) / 2));
        } else {
            form->SetLeft(std::max(0, (Screen->Width() - form->Width()) / 2));
            form->SetTop(std::max(0, (Screen->Height() - form->Height()) / 2));
        }
    }

    const int state = ReadPlacementValue(section, "State");
    // Only the two known special states are cast; any other number in the file gives a normal
    // window.
    form->SetWindowState(state == wsMinimized || state == wsMaximized ? TWindowState(state) : wsNormal);

    if (form->WindowState() == wsMaximized) {
        form->SetLeft(0);
        form->SetTop(0);
        form->SetWidth(Screen->Width());
        form->SetHeight(Screen->Height());
    }
}
