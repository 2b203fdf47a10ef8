#pragma once
// The log writer and the central reporter of unexpected failures. A line goes to the
// log file named by the settings store; a report translates a failure by its class
// into Russian, logs its own text and shows it in a message box.

#include <string>

#include "SyncObjs.h"
#include "System.h"

class TApplicationStore;

// The codes of a line, written as the texts of their tables.
enum TLogLevel : int { llDEBG = 1, llINFO, llNOTE, llWARN, llERRO, llCRIT };
enum TLogAction : int {
    laOPEN = 1, laCLOSE, laACTION, laCOMMON, laSTART, laSTOP, laDATA, laPERSO, laCONVERT, laEDIT
};
// 9 and 10 both log "BDE"; the second is the area of saving a record, with its own caption.
enum TLogSubsystem : int {
    lsPHOTOCAMERA = 1, lsPRINTER, lsREADER, lsORACLE, lsXML, lsFILE, lsCARD, lsSOFT, lsBDE,
    lsBDESAVE, lsUSER, lsSOAP
};

// A line could not be written.
PLATFORM_EXCEPTION(TLoggerException, Exception)

class TLogger {
public:
    explicit TLogger(TApplicationStore* store);
    ~TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    // Appends one line; raises TLoggerException when it cannot. Safe from any thread.
    void Write(TLogLevel level, TLogAction action, TLogSubsystem subsystem, const std::string& text);

    // Writes the log text as a line, then shows the box text (user-interface thread only).
    void Report(TLogLevel level, TLogAction action, TLogSubsystem subsystem,
                const std::string& logText, const std::string& boxText);
    // Translates the exception's message by its exact class, logs the message as it came
    // and shows the lead, the translation and the tail; after some database failures it
    // asks the application to end. A log that cannot be written costs the line, not the box;
    // the first report that finds it so also says that in a box of its own.
    void HandleException(TObject* sender, Exception* e, const std::string& lead,
                         const std::string& tail);

private:
    void ShowBox(TLogLevel level, TLogSubsystem subsystem, const std::string& boxText);
    std::string TranslateDatabaseEngine(const std::string& message);
    std::string TranslateEdit(const std::string& message);

    TCriticalSection lock_;
    TApplicationStore* store_;
    bool terminateRequest_ = false;
    bool logFailureTold_ = false; // until a line is written again
    std::string editErrorText_;
};

// The program's one logger, over ApplicationStore; kept until the process ends.
extern TLogger* Logger;

// Makes ApplicationStore over the per-user ini file and then Logger over it; once.
void CreateApplicationStoreAndLogger();
