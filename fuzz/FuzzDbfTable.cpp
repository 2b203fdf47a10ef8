// The dBASE table reader and the query over it: any file is a table or EDatabaseError.
#include "DbfTable.h"
#include "Fields.h"
#include "FuzzSupport.h"
#include "Query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzFolder& folder = TFuzzFolder::Get();
    const std::string path = folder.Write("KLADR.DBF", AsText(data, size));
    try {
        TDbfTable table(path);
        for (int r = 0; r < table.RecordCount() && r < 1000; ++r) {
            table.Deleted(r);
            for (int f = 0; f < int(table.Fields().size()); ++f)
                table.Value(r, f);
        }
        if (table.Fields().empty())
            return 0;
        table.FieldIndex(table.Fields()[0].name);
        // The query names the table's first field, as the address dialog names its own.
        const std::string field = table.Fields()[0].name;
        TQuery query(nullptr);
        query.SetDatabaseName(folder.Path());
        query.SetSQL("SELECT * FROM \"KLADR.DBF\" WHERE " + field + " LIKE :W ORDER BY " + field);
        if (TParam* w = query.ParamByName("W"))
            w->SetAsString("%");
        query.Open();
        for (query.First(); !query.Eof(); query.Next())
            for (int i = 0; i < query.FieldCount(); ++i)
                query.Fields()[i]->AsString();
    } catch (const EDatabaseError&) {
    }
    return 0;
}
