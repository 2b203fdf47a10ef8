#pragma once
// Writes small dBASE III tables with character fields, their texts in the OEM code page:
// the tests' tables and the demo classifier. Not a part of the program.

#include <string>
#include <vector>

struct TDbfColumn {
    std::string name; // at most 10 characters
    int length;       // 1 to 254
};

// Each row holds one text for each column; a text longer than its column is cut, one the
// OEM code page cannot hold raises. deleted marks rows written as deleted records.
void WriteDbfTable(const std::string& path, const std::vector<TDbfColumn>& columns,
                   const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& deleted = {});
