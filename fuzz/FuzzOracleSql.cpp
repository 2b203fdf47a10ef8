// The emulator's SQL translation: any text becomes SQLite's SQL or raises the server's error.
#include "FuzzSupport.h"
#include "OraError.h"
#include "OracleSql.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text = AsText(data, size);
    try {
        orawsv::TranslateQuery(text, "KVADU");
    } catch (const orawsv::OraError&) {
    }
    try {
        orawsv::TranslateStatement(text, "KVADU");
    } catch (const orawsv::OraError&) {
    }
    return 0;
}
