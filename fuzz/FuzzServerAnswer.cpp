// The server's answer: the walks over it and the fill of a local table from its rows, as
// the local-database module does it for the login dictionaries.
#include "DataLorSQLite.h"
#include "FuzzSupport.h"
#include "OraSoapProtocol.h"
#include "SQLiteConnection.h"
#include "ServerSettings.h"
#include "Streams.h"
#include "streamUtils.h"

namespace {
TdmLorSQLite* module = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A refused row leaves its copy (bad.sql) in the fuzzer's own folder.
    const std::string folder = TFuzzFolder::Get().Path();
    SetRequestCopyFolderSource([folder] { return folder; });
    module = new TdmLorSQLite(nullptr);
    module->Connection()->ExecuteDirect(
        "CREATE TEMP TABLE tmp_dictionary (DICTIONARY_ID, GROUP_NAME, FIELD_NAME, COMMENTT)");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t calls = 0;
    WalkAnswer(bytes, int64_t(size), QueryResultPath.xpath, QueryResultPath.namespaces,
               [&](const char* name, const char*) { calls += name != nullptr; });

    TMemoryStream answer;
    answer.WriteBuffer(bytes, int64_t(size));
    try {
        module->FillTable("tmp_dictionary", answer);
    } catch (const Exception&) {
        // a fault answer, a refused row or bytes that are no document
    }
    module->Connection()->ExecuteDirect("DELETE FROM tmp_dictionary");
    return 0;
}
