/*
 * Builds three small DBF tables whose rows are tied together by their codes, so that lookups from
 * a region down to a house have known answers. WriteKladrTables takes the rows from the three row
 * functions and hands them to WriteKladrTable, which lays out the columns and writes one file. The
 * tests expect names, codes and indexes from these rows, so a changed or added row can change
 * their results.
 */
#pragma once
// A small classifier of the tests' own: KLADR.DBF, STREET.DBF and DOMA.DBF in a folder.

#include <string>
#include <vector>

#include "DbfWriter.h"

using TKladrRows = std::vector<std::vector<std::string>>;

// NAME, SOCR, CODE, INDEX; the other fields of the layout stay blank.
inline void WriteKladrTable(const std::string& path, const TKladrRows& rows, bool withStatus, int codeLength)
{
    std::vector<TDbfColumn> columns = {{"NAME", 40}, {"SOCR", 10}, {"CODE", codeLength}, {"INDEX", 6},
                                       {"GNINMB", 4}, {"UNO", 4}, {"OCATD", 11}};
    if (withStatus)
        columns.push_back({"STATUS", 1});
    WriteDbfTable(path, columns, rows);
}

inline const TKladrRows& KladrRows()
{
    // A code nests in that of its parent: 2 digits for the region, 3 for the area, 6 for the town
    // and 2 at the end. 9600100100000 splits into 96, 001, 001000 and 00, so this town lies in the
    // area 9600100000000.
    static const TKladrRows rows = {
        {"Москва", "г", "7700000000000", "101000"},
        {"Московская", "обл", "5000000000000", ""},
        {"Озёрная", "обл", "9600000000000", "960000"},
        {"Лесной", "р-н", "9600100000000", "961000"},
        {"Лесной", "г", "9600100100000", "961100"},
        {"Сосновка", "д", "9600100000100", "961010"},
        {"Приозёрск", "г", "9600000100000", "962000"},
        {"Заречье", "п", "9600000100100", "962010"},
        {"Берёзовский", "р-н", "9600200000000", "963000"},
        {"Берёзово", "с", "9600200000100", "963010"},
    };
    return rows;
}

inline const TKladrRows& StreetRows()
{
    static const TKladrRows rows = {
        {"Тверская", "ул", "77000000000000100", "125000"},
        {"Арбат", "ул", "77000000000000200", "119000"},
        {"Лесная", "ул", "96001001000000100", "961101"},
        {"Садовая", "ул", "96000001000000100", "962001"},
        {"Речная", "ул", "96000001001000100", "962011"},
    };
    return rows;
}

inline const TKladrRows& HouseRows()
{
    // A house row starts with the first 15 digits of its street's code and adds 4 of its own, so
    // the last row belongs to the street 96000001000000100.
    static const TKladrRows rows = {
        {"Н(1-15)", "ДОМ", "7700000000000010001", "125001"},
        {"Ч", "ДОМ", "7700000000000010002", "125002"},
        {"3стр2", "ДОМ", "7700000000000020001", "119003"},
        {"1,2,4", "ДОМ", "7700000000000020002", "119001"},
        {"10-20", "ДОМ", "7700000000000020003", "119010"},
        {"1-9", "ДОМ", "9600000100000010001", "962001"},
    };
    return rows;
}

// The tables in folder; Doma's file name in the case the classifier's makers use.
inline void WriteKladrTables(const std::string& folder)
{
    WriteKladrTable(folder + "/KLADR.DBF", KladrRows(), true, 13);
    WriteKladrTable(folder + "/STREET.DBF", StreetRows(), false, 17);
    WriteKladrTable(folder + "/DOMA.DBF", HouseRows(), false, 19);
}
