// The dBASE query's statement: any text either selects from the demo table or raises.
// The input is the statement, then optionally a line feed and the value of every parameter.
#include "DbfWriter.h"
#include "Fields.h"
#include "FuzzSupport.h"
#include "Query.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteDbfTable(TFuzzFolder::Get() / "Kladr.dbf", {{"NAME", 20}, {"SOCR", 5}, {"CODE", 13}, {"INDEX", 6}},
                  {
                      {"Москва", "г", "7700000000000", "101000"},
                      {"Мирная", "обл", "9600000000000", "960000"},
                      {"Ёлкино", "д", "9600100000100", "960101"},
                      {"елово", "д", "9600100000300", "960103"},
                      {"Старое", "д", "9600100000500", "960105"},
                  },
                  {false, false, false, true, false});
    TFuzzFolder::Get().Write("STREET.DBF", "not a table");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input = AsText(data, size);
    const size_t feed = input.find('\n');
    const std::string sql(input.substr(0, feed));
    const std::string value = feed == std::string_view::npos ? std::string() : std::string(input.substr(feed + 1));
    try {
        TQuery query(nullptr);
        query.SetDatabaseName(TFuzzFolder::Get().Path());
        query.SetSQL(sql);
        for (int i = 0; i < query.Params().Count(); ++i)
            query.Params()[i]->SetAsString(value);
        query.Open();
        for (query.Last(); !query.Bof(); query.Prior())
            for (int i = 0; i < query.FieldCount(); ++i)
                query.Fields()[i]->AsString();
    } catch (const EDatabaseError&) {
    }
    return 0;
}
