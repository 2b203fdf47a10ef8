/*
 * Builds a dBASE table of character columns in one string and saves it at the end, so a bad column
 * or text raises before the file is written. The lengths in the header must match the bytes
 * appended later, since TDbfTable checks them against each other.
 */
#include "DbfWriter.h"

#include <cstdint>

#include "OemText.h"
#include "SysUtils.h"

namespace {
void Put16(std::string& s, size_t at, unsigned v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}
void Put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
}

void WriteDbfTable(const std::string& path, const std::vector<TDbfColumn>& columns,
                   const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& deleted)
{
    // The fixed header, 32 bytes per column and the end mark: two columns give 97.
    const size_t headerLength = 32 + 32 * columns.size() + 1;
    // Starts at 1 for the deletion flag in front of each record.
    size_t recordLength = 1;
    for (const auto& c : columns) {
        // Ten characters leave the last of the name's 11 bytes zero, and the length has to fit one
        // byte.
        if (c.name.empty() || c.name.size() > 10 || c.length < 1 || c.length > 254)
            throw Exception("Bad column " + c.name);
        recordLength += size_t(c.length);
    }
    std::string out(headerLength, '\0');
    out[0] = 0x03;
    out[1] = char(124); // last change: 2024-01-01
    out[2] = 1;
    out[3] = 1;
    Put32(out, 4, uint32_t(rows.size()));
    Put16(out, 8, unsigned(headerLength));
    Put16(out, 10, unsigned(recordLength));
    out[29] = 0x26; // the language of the OEM Russian code page
    for (size_t i = 0; i < columns.size(); ++i) {
        const size_t at = 32 + 32 * i;
        out.replace(at, columns[i].name.size(), columns[i].name);
        out[at + 11] = 'C';
        out[at + 16] = char(columns[i].length);
    }
    out[headerLength - 1] = '\r';
    for (size_t r = 0; r < rows.size(); ++r) {
        // A list of flags shorter than the rows leaves the rest undeleted; missing cells likewise
        // become blanks.
        out += r < deleted.size() && deleted[r] ? '*' : ' ';
        for (size_t i = 0; i < columns.size(); ++i) {
            std::string oem;
            const std::string text = i < rows[r].size() ? rows[r][i] : std::string();
            if (!AnsiToOemText(text, oem))
                throw Exception("No OEM text for " + text);
            // Done after the conversion, so the width counts OEM bytes. Short text is padded and
            // long text cut, which keeps the records equally long.
            oem.resize(size_t(columns[i].length), ' ');
            out += oem;
        }
    }
    out += '\x1A';
    SaveFileBytes(path, out);
}
