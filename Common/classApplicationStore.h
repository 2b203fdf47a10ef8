#pragma once
// The settings store: one ini file, read and written under the store's own lock,
// every write on disk before it returns. It also places windows from stored values.

#include <memory>
#include <string>

class TCriticalSection;
class TMemIniFile;
class TForm;

// The address of one value; made from a key alone it lies in the section with the empty name.
class TIniIdent {
public:
    TIniIdent(const std::string& section, const std::string& key) : Section(section), Key(key) {}
    TIniIdent(const std::string& section, const char* key) : Section(section), Key(key) {}
    TIniIdent(const char* key) : Key(key) {}

    std::string Section;
    std::string Key;
};

// Holds a critical section for one scope, also while an exception unwinds it; null holds nothing.
class TSafeThreadWrapper {
public:
    explicit TSafeThreadWrapper(TCriticalSection* lock);
    ~TSafeThreadWrapper();
    TSafeThreadWrapper(const TSafeThreadWrapper&) = delete;
    TSafeThreadWrapper& operator=(const TSafeThreadWrapper&) = delete;

private:
    TCriticalSection* lock_;
};

class TApplicationStore {
public:
    // Works on the path with ".ini"; a missing file is made with exactly the default text.
    TApplicationStore(const std::string& path, const std::string& defaultText);
    ~TApplicationStore();
    TApplicationStore(const TApplicationStore&) = delete;
    TApplicationStore& operator=(const TApplicationStore&) = delete;

    TApplicationStore& SelectKey(const TIniIdent& ident);

    std::string ReadString(const TIniIdent& ident);   // empty when missing
    int ReadInteger(const TIniIdent& ident);          // 0 when missing; EConvertError on other text
    double ReadFloat(const TIniIdent& ident);         // 0 when missing or no number; never raises

    // Each saves the whole file at once (EFCreateError when it cannot), then waits.
    TApplicationStore& WriteString(const TIniIdent& ident, const std::string& text);
    TApplicationStore& WriteInteger(const TIniIdent& ident, int value);
    TApplicationStore& WriteFloat(const TIniIdent& ident, double value);

    // "LogFile" of the empty section, else the ini file's path with ".log".
    std::string GetLogFileName();

    // State, position and size in the section named after the form.
    void SaveFormPlacement(TForm* form);
    // Sizes and places the form as stored, or centres it; shows nothing.
    void RestoreFormPlacement(TForm* form);

private:
    int ReadPlacementValue(const std::string& section, const char* key);

    std::unique_ptr<TMemIniFile> ini_;
    std::string section_;
    std::string key_;
    std::unique_ptr<TCriticalSection> lock_;
};

// The program's one store, made at start-up and kept until the process ends.
extern TApplicationStore* ApplicationStore;
