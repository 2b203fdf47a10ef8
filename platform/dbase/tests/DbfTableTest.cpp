/*
 * Checks the table reader against a small file written afresh for each test: what it reads from a
 * sound file, which error it gives for a damaged one, and how files are found by name. The damage
 * tests take the good bytes, change or cut them and write them back to the same path. Header
 * errors show when the table is constructed, a bad record flag when that record is asked for.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "DbfTable.h"
#include "DbfWriter.h"
#include "SysUtils.h"
#include "TableFolder.h"

namespace {
// Three records with the middle one deleted, so that skipping it wrongly would shift the others;
// the third begins with blanks.
struct DbfTable : ::testing::Test {
    TTableFolder folder;
    std::string path = folder / "KLADR.DBF";
    void SetUp() override
    {
        WriteDbfTable(path, {{"NAME", 12}, {"CODE", 13}},
                      {{"Москва", "7700000000000"}, {"Удалена", "1"}, {"  Тверь", "6900000000000"}},
                      {false, true, false});
    }
    std::string Bytes() { return LoadFileBytes(path); }
    void Write(const std::string& bytes) { SaveFileBytes(path, bytes); }
};

// Opens the table without reading a record, and gives the message or an empty text when opening
// succeeds.
std::string ErrorOf(const std::string& path)
{
    try {
        TDbfTable t(path);
    } catch (const EDatabaseError& e) {
        return e.Message;
    }
    return "";
}
}

TEST_F(DbfTable, ReadsFieldsAndRecordsAsStored)
{
    TDbfTable t(path);
    ASSERT_EQ(t.Fields().size(), 2u);
    EXPECT_EQ(t.Fields()[0].name, "NAME");
    EXPECT_EQ(t.Fields()[1].length, 13);
    EXPECT_EQ(t.FieldIndex("code"), 1);
    EXPECT_EQ(t.FieldIndex("INDEX"), -1);
    ASSERT_EQ(t.RecordCount(), 3);
    EXPECT_FALSE(t.Deleted(0));
    EXPECT_TRUE(t.Deleted(1));
    // Trailing blanks go, leading ones of a text stay.
    EXPECT_EQ(t.Value(0, 1), "7700000000000");
    // The value is still in OEM bytes, since the table does no conversion; that is left to its
    // user.
    EXPECT_EQ(t.Value(2, 0), "  \x92\xA2\xA5\xE0\xEC");
}

TEST_F(DbfTable, BadFilesGiveAClearErrorNamingTheFile)
{
    const std::string good = Bytes();
    auto with = [&](size_t at, char c) {
        std::string b = good;
        b[at] = c;
        return b;
    };
    // The offsets follow the dBASE header: the record count in bytes 4 to 7, the header's length
    // from byte 8, the record length from byte 10, all low byte first, and field descriptors of 32
    // bytes from byte 32 with the field's length at their byte 16. Setting byte 7 to 0x7F thus
    // makes 3 records into 2130706435, far more than the file holds. The 40 blanks after the text
    // file's lines make it long enough to get past the length check.
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "too short"},
        {"a text file", "NAME;CODE\nМосква;77\n" + std::string(40, ' '), "not a dBASE table"},
        {"cut inside the header", good.substr(0, 40), "header is damaged"},
        {"cut inside the records", good.substr(0, good.size() - 20), "truncated"},
        {"a record length that does not fit", with(10, char(good[10] + 1)), "record length"},
        {"a field of no length", with(32 + 16, '\0'), "field 1 is damaged"},
        {"a record without its flag", with(size_t(good[8] & 0xFF), 'X'), "record 1 is damaged"},
        {"a huge record count", with(7, '\x7F'), "truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        std::string error = ErrorOf(path);
        if (std::string(c.what) == "a record without its flag") {
            TDbfTable t(path); // the header is sound; the record is found bad when read
            try {
                t.Deleted(0);
            } catch (const EDatabaseError& e) {
                error = e.Message;
            }
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Whatever the damage, the message must name the file.
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    EXPECT_NE(ErrorOf(folder / "none.dbf").find("none.dbf"), std::string::npos);
    EXPECT_NE(ErrorOf(folder.Path()).find("not a file"), std::string::npos);
}

TEST_F(DbfTable, FilesAreFoundWhateverTheCaseOfTheirNames)
{
    SaveFileBytes(folder / "Doma.DBF", Bytes());
    // The answer carries the name as it is on disk, not as it was asked for. A missing file or
    // folder gives an empty text, not an exception.
    EXPECT_EQ(FindFileIgnoringCase(folder.Path(), "DOMA.DBF"), folder / "Doma.DBF");
    EXPECT_EQ(FindFileIgnoringCase(folder.Path(), "kladr.dbf"), path);
    EXPECT_EQ(FindFileIgnoringCase(folder.Path(), "STREET.DBF"), "");
    EXPECT_EQ(FindFileIgnoringCase(folder / "missing", "KLADR.DBF"), "");
}

TEST_F(DbfTable, AnyDamageToTheHeaderIsAnErrorOrATableThatReadsSafely)
{
    const std::string good = Bytes();
    // A fixed seed gives the same damage on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 2000; ++round) {
        std::string b = good;
        // Damage up to four bytes of the header and field descriptors, sometimes cut the file.
        for (int i = int(next() % 4); i >= 0; --i)
            b[next() % 100] = char(next() >> 8);
        // The new size may be anything from 0 to one byte less than the file, so an empty file can
        // occur too.
        if (next() % 4 == 0)
            b.resize(next() % b.size());
        Write(b);
        try {
            TDbfTable t(path);
            for (int r = 0; r < t.RecordCount(); ++r) {
                if (t.Deleted(r))
                    continue;
                // The values are not checked, as damaged fields have no right answer; reading them
                // is the test.
                for (int f = 0; f < int(t.Fields().size()); ++f)
                    t.Value(r, f);
            }
        } catch (const EDatabaseError&) {
            // told clearly; the test is that nothing else happens
        }
    }
}
