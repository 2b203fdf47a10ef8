// The ini reader: any file reads, and what it writes back reads the same.
#include "FuzzSupport.h"
#include "IniFiles.h"
#include "SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = TFuzzFolder::Get().Write("fuzz.ini", AsText(data, size));
    TMemIniFile ini(path);
    ini.ReadString("", "LogFile", "");
    const std::vector<std::string> keys = ini.ReadSection("Main");
    for (const std::string& key : keys)
        ini.ReadString("main", key, "");
    try {
        ini.ReadFloat("Main", "Ratio", 0);
    } catch (const EConvertError&) {
    }
    ini.WriteString("Main", "Ip", "127.0.0.1\r\nx");
    ini.UpdateFile();
    TMemIniFile again(path);
    Check(again.ReadString("main", "IP", "") == "127.0.0.1  x");
    Check(again.ReadSection("Main").size() == ini.ReadSection("Main").size());
    return 0;
}
