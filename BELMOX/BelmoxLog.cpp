#include "BelmoxLog.h"

#include "SysUtils.h"
#include "classLogger.h"

TLogger* BelmoxLogger = nullptr;

void LogLine(bool start, const std::string& text)
{
    if (BelmoxLogger)
        BelmoxLogger->Write(llDEBG, start ? laSTART : laSTOP, lsPHOTOCAMERA, text);
}

void LogStart(unsigned long site, const std::string& text)
{
    LogLine(true, Format("(%lu) %s", site, text));
}

void LogStop(unsigned long site, uint32_t answer)
{
    LogLine(false, Format("(%lu) %08X", site, static_cast<unsigned>(answer)));
}
