#pragma once
// The camera library's log lines (level DEBG, subsystem PHOTOCAMERA) through its own logger.

#include <cstdint>
#include <string>

class TLogger;

// The library's logger; null writes nothing (the library is not loaded as a whole).
extern TLogger* BelmoxLogger;

// "(n) text" before an SDK call and "(n) answer" after it; raise TLoggerException
// when the line cannot be written.
void LogStart(unsigned long site, const std::string& text);
void LogStop(unsigned long site, uint32_t answer);
void LogLine(bool start, const std::string& text);
