/*
 * Tests the address dialog against the small classifier tables: the list offered at each level,
 * loading and building the stored record, composing text from a template, and finding houses and
 * indexes. The fixture supplies the dialog as d and records message boxes in boxes. Most tests run
 * a table of cases; where a case must not inherit the dialog's state from the one before, the
 * dialog is created anew. An address goes in through Show or through the edits and codes, and
 * comes out through BuildAddressRecord or ComposeAddress.
 */
#include "KladrFixture.h"

#include "classDelimitedString.h"

namespace {
using Kladr = KladrFixture;

// Walks the whole list and leaves it at its end, so a caller that needs a current row has to
// position the list again. The names keep the order of the list, which lets the comparison check
// the sorting too: Берёзовский is expected before Лесной although the table holds them the other
// way round.
std::vector<std::string> Names(TDataSet* list)
{
    std::vector<std::string> out;
    for (list->First(); !list->Eof(); list->Next())
        out.push_back(list->FieldByName("NAME")->AsString());
    return out;
}
}

TEST_F(Kladr, EachLevelListsWhatLiesInsideTheLevelsAbove)
{
    Show();
    struct Case {
        const char* what;
        int level;
        const char *region, *area, *town, *street; // texts of the edits
        // The codes are the parts from which the pattern is put together: 2, 3, 6 and 4 digits. A
        // blank area becomes 000 when the region is known, which gives 96000______00 for towns,
        // but stays open as ___ when the region is blank too.
        const char *regionCode, *areaCode, *townCode, *streetCode, *regionSocr;
        // An underscore in a code stands for any one digit. notCode takes the parent out of its
        // own list: 96___00000000 also fits the region 9600000000000, so that code is excluded.
        // The city region has no excluded code, because there the region's own row is the town to
        // be listed.
        const char *list, *code, *notCode;
        std::vector<std::string> names;
    } cases[] = {
        {"regions", 1, "", "", "", "", "", "", "", "", "", "qrKladrCode", "__00000000000", "", {"Москва", "Московская", "Озёрная"}},
        {"areas of a region, not itself", 2, "Озёрная", "", "", "", "96", "", "", "", "обл", "qrKladrCode", "96___00000000", "9600000000000",
         {"Берёзовский", "Лесной"}},
        {"areas of any region", 2, "", "", "", "", "", "", "", "", "", "qrKladrCode", "_____00000000", "__00000000000",
         {"Берёзовский", "Лесной"}},
        {"towns of an area, not itself", 3, "Озёрная", "Лесной", "", "", "96", "001", "", "", "обл", "qrKladrCode", "96001______00",
         "9600100000000", {"Лесной", "Сосновка"}},
        {"towns right in the region", 3, "Озёрная", "", "", "", "96", "", "", "", "обл", "qrKladrCode", "96000______00",
         "9600000000000", {"Заречье", "Приозёрск"}},
        {"a city region is its own town", 3, "Москва", "", "", "", "77", "000", "000000", "", "г", "qrKladrCode", "77000______00", "",
         {"Москва"}},
        {"towns anywhere", 3, "", "", "", "", "", "", "", "", "", "qrKladrCode", "___________00", "_____00000000",
         {"Берёзово", "Заречье", "Лесной", "Приозёрск", "Сосновка"}},
        {"streets of a settlement", 4, "Озёрная", "", "Заречье", "", "96", "000", "001001", "", "обл", "qrStreetCode",
         "96000001001____00", "", {"Речная"}},
        {"streets of a region's towns", 4, "Озёрная", "", "", "", "96", "", "", "", "обл", "qrStreetCode", "96000__________00", "",
         {"Речная", "Садовая"}},
        {"houses of a street", 5, "Москва", "", "Москва", "Арбат", "77", "000", "000000", "0002", "г", "qrDomaCode",
         "770000000000002____", "", {"1,2,4", "10-20", "3стр2"}},
        {"houses of a town without streets", 5, "Озёрная", "", "Приозёрск", "", "96", "000", "001000", "", "обл", "qrDomaCode",
         "960000010000000____", "", {}},
        {"a level that matched nothing", 3, "Озёрная", "Нет", "", "", "96", "???", "", "", "обл", "qrKladrCode", "96???______00",
         "96???00000000", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one dialog, so the four texts, the four codes and the region's caption
        // are written anew each time; a value left out here would carry over from the case before.
        SetQuietly(d->leRegion, c.region);
        SetQuietly(d->leArea, c.area);
        SetQuietly(d->leTown, c.town);
        SetQuietly(d->leStreet, c.street);
        d->RegionCode = c.regionCode;
        d->AreaCode = c.areaCode;
        d->TownCode = c.townCode;
        d->StreetCode = c.streetCode;
        d->SocrRegion->SetCaption(c.regionSocr);
        d->Level = c.level;
        d->ShowLevelList();
        // A wrong list ends the test here, before the cast below is used to read parameters that
        // belong to the expected query.
        ASSERT_EQ(ListName(), c.list);
        auto* list = dynamic_cast<TQuery*>(d->dsKladr->DataSet());
        EXPECT_TRUE(list->Active());
        EXPECT_EQ(list->ParamByName("WCODE")->AsString(), c.code);
        // Only the classifier query is checked for an excluded code. The street and house cases
        // leave notCode empty.
        if (list == d->qrKladrCode)
            EXPECT_EQ(list->ParamByName("WNCODE")->AsString(), c.notCode);
        EXPECT_EQ(Names(list), c.names);
    }
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(Kladr, StreetsWantARegionAreaOrTownFirst)
{
    Show();
    // Level 3 is opened first so that there is a list to keep. Level 4 is then refused, since the
    // region, area and town are all blank, and the towns must still be the list on show.
    d->Level = 3;
    d->ShowLevelList();
    d->Level = 4;
    d->ShowLevelList();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Сначала надо указать регион!");
    EXPECT_EQ(boxes.Boxes[0].caption, "Выбор адреса из классификатора");
    EXPECT_EQ(boxes.Boxes[0].flags, unsigned(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(ListName(), "qrKladrCode"); // the list stays as it was
}

// Loads a record of 19 fields into a new dialog and expects the same text back from
// BuildAddressRecord, with nothing reported as missing or not found.
TEST_F(Kladr, AStoredRecordComesBackAsItWas)
{
    struct Case {
        const char* what;
        std::string record;
        // The town edit shows the innermost place, and townCode has three digits for the city and
        // three for the settlement in it. Заречье has the code 9600000100100, so its townCode is
        // 001001, while Сосновка, which lies in no city, has 000001.
        const char *region, *area, *town, *street, *townCode;
    } cases[] = {
        {"a city region", "643,,125001,Москва,г,,,Москва,г,,,Тверская,ул,5,дом,,,12,кв", "Москва", "", "Москва", "Тверская",
         "000000"},
        {"a house with its building", "643,,119003,Москва,г,,,Москва,г,,,Арбат,ул,3,дом,2,корп,5,кв", "Москва", "", "Москва",
         "Арбат", "000000"},
        {"a settlement of a city", "643,,962011,Озёрная,обл,,,Приозёрск,г,Заречье,п,Речная,ул,3,дом,,,,", "Озёрная", "",
         "Заречье", "Речная", "001001"},
        {"a settlement of an area", "643,,961010,Озёрная,обл,Лесной,р-н,,,Сосновка,д,,,12,дом,,,,", "Озёрная", "Лесной",
         "Сосновка", "", "000001"},
        // The record leaves out an area named as its town; the area is found again.
        {"the area equal to the town", "643,,961101,Озёрная,обл,,,Лесной,г,,,Лесная,ул,7,дом,,,,", "Озёрная", "Лесной",
         "Лесной", "Лесная", "001000"},
        {"an area that is its own town", "643,,963000,Озёрная,обл,,,Берёзовский,р-н,,,,,1,дом,,,,", "Озёрная",
         "Берёзовский", "Берёзовский", "", "000000"},
        {"an area found by its index", "643,,963000,,,,,Берёзовский,р-н,,,,,1,дом,,,,", "", "Берёзовский", "Берёзовский", "",
         "000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        d.reset(new TfmKladr(Application));
        Show(c.record);
        EXPECT_EQ(d->leRegion->Text(), c.region);
        EXPECT_EQ(d->leArea->Text(), c.area);
        EXPECT_EQ(d->leTown->Text(), c.town);
        EXPECT_EQ(d->leStreet->Text(), c.street);
        EXPECT_EQ(d->TownCode, c.townCode);
        // Both flags start as true, so the record can pass only if CheckAddress itself sets them
        // to false.
        bool notFound = true, missing = true;
        EXPECT_FALSE(d->CheckAddress(notFound, missing));
        // The record can hold more than the edits show. For Заречье the city Приозёрск is in no
        // edit and still has to come back in its field, while an area named like its town has to
        // be left out again.
        EXPECT_EQ(d->BuildAddressRecord(), c.record);
        EXPECT_TRUE(boxes.Boxes.empty());
    }
}

TEST_F(Kladr, ARecordOfAnotherShapeIsIgnored)
{
    // A file whose lines would make a record, named by the record text.
    std::string lines = "643\n";
    // Together with the 643 above, the 18 added lines make 19, the number of fields in a valid
    // record. If the path were taken for a file to load, the edits would fill up and the test
    // would fail.
    for (int i = 1; i < 19; ++i)
        lines += "x\n";
    WriteWholeFile(root / "record", lines);
    const std::string cases[] = {
        "643,,125001,Москва,г,,,Москва,г,,,Тверская,ул,5,дом,,,12",         // 18 fields
        "810,,125001,Москва,г,,,Москва,г,,,Тверская,ул,5,дом,,,12,кв",      // not Russia
        "643,,125001,Москва,г,,,Москва,г,,,Тверская,ул,5,дом,,,12,кв,x",    // 20 fields
        root / "record",
        "__EMPTY__",
    };
    for (const auto& record : cases) {
        SCOPED_TRACE(record);
        d.reset(new TfmKladr(Application));
        Show(record);
        for (TLabeledEdit* e : {d->leIndex, d->leRegion, d->leArea, d->leTown, d->leStreet, d->leDoma, d->leKorpus, d->leFlat})
            EXPECT_EQ(e->Text(), "") << e->Name();
        // With nothing loaded there is no address to store, and the record is the marker __EMPTY__
        // and not a row of commas.
        EXPECT_EQ(d->BuildAddressRecord(), "__EMPTY__");
    }
}

// The comma separates the fields of the record, so one inside a value would shift the fields after
// it. Typing drops it, and building the record replaces it.
TEST_F(Kladr, ACommaCannotBreakTheRecord)
{
    Show("643,,962011,Озёрная,обл,,,Приозёрск,г,Заречье,п,Речная,ул,3,дом,,,5,кв");
    Type(d->leFlat, "7,8");
    EXPECT_EQ(d->leFlat->Text(), "578"); // typed after the loaded 5
    // Pasted or set texts keep their comma on screen; the record holds a semicolon.
    d->leDoma->SetText("3,5");
    d->leKorpus->SetText("2,");
    const std::string record = d->BuildAddressRecord();
    // The count stays 19 although two of the values hold a comma on the screen.
    EXPECT_EQ(TDelimitedString(record, ",", ',').Count(), 19);
    EXPECT_NE(record.find(",3;5,дом,2;,корп,578,кв"), std::string::npos) << record;
    // The same dialog is shown again with the record it has built. The semicolon stays in the
    // house number; it is not turned back into a comma.
    d->Hide();
    Show(record);
    EXPECT_EQ(d->leDoma->Text(), "3;5");
    EXPECT_EQ(d->leFlat->Text(), "578");
}

TEST_F(Kladr, ComposedAfterATemplate)
{
    Show("643,,962011,Озёрная,обл,,,Приозёрск,г,Заречье,п,Речная,ул,3,дом,1,корп,9,кв");
    std::string text = "old";
    // The text starts as "old" to show that a refused call clears it and does not leave the
    // caller's former value.
    EXPECT_FALSE(d->ComposeAddress("REGION", text)); // not accepted yet
    EXPECT_EQ(text, "");
    d->SetModalResult(mrOk);
    // A pattern joins parts with plus signs: field names are replaced by their values, and quoted
    // parts, in single or double quotes, are copied. An empty part between two pluses adds
    // nothing, so REGION++TOWN gives ОзёрнаяЗаречье. A result without any text becomes __EMPTY__.
    struct Case {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"REGION+', '+TOWN", "Озёрная, Заречье"},
        {"INDEX+' '+REGION+' '+REGIONSOCR", "962011 Озёрная обл"},
        {"TOWNSOCR+'. '+TOWN+', '+STREETSOCR+'. '+STREET", "п. Заречье, ул. Речная"},
        {"'д. '+HOUSE+' корп. '+BUILDING+' кв. '+FLAT", "д. 3 корп. 1 кв. 9"},
        {"AREA+AREASOCR", "__EMPTY__"},
        {"''+'x'+\"ё\"", "xё"},
        {"", "__EMPTY__"},
        {"REGION++TOWN", "ОзёрнаяЗаречье"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_TRUE(d->ComposeAddress(c.pattern, text));
        EXPECT_EQ(text, c.text);
    }
    // Without a house the address lacks its required parts.
    d->leDoma->SetText("");
    EXPECT_TRUE(d->ComposeAddress("REGION", text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(d->BuildAddressRecord(), "__EMPTY__");
}

// Checks the search for a house among the rows of its street, then the comparison of one number
// with one range.
TEST_F(Kladr, HousesAreFoundInListsAndRanges)
{
    struct Case {
        const char* street;
        const char *house, *building;
        bool found;
        // Тверская has a row for odd numbers from 1 to 15 and one for even numbers without a
        // limit. So 100 is found in the second, while 17 is odd and past 15 and is found in
        // neither.
        const char* index; // of the row the list stays on
    } cases[] = {
        {"Тверская", "5", "", true, "125001"},   {"Тверская", "15", "", true, "125001"},
        {"Тверская", "6", "", true, "125002"},   {"Тверская", "100", "", true, "125002"},
        {"Тверская", "17", "", false, ""},       {"Тверская", "5а", "", true, "125001"},
        {"Тверская", "стр1", "", false, ""},     {"Тверская", "", "", false, ""},
        {"Арбат", "3", "2", true, "119003"},     {"Арбат", "4", "", true, "119001"},
        {"Арбат", "12", "", true, "119010"},     {"Арбат", "20", "", true, "119010"},
        {"Арбат", "21", "", false, ""},          {"Арбат", "3", "", true, "119003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.street) + " " + c.house + "/" + c.building);
        d.reset(new TfmKladr(Application));
        // House 1 only completes the record; the number under test replaces it below, once the
        // list of houses is open.
        Show(std::string("643,,,Москва,г,,,Москва,г,,,") + c.street + ",ул,1,дом,,,,");
        // HouseFound looks through the list of houses, so level 5 has to be opened before the
        // call.
        d->Level = 5;
        d->ShowLevelList();
        d->leDoma->SetText(c.house);
        d->leKorpus->SetText(c.building);
        EXPECT_EQ(d->HouseFound(), c.found);
        // The index is read from the current row, which holds only if a successful search stops on
        // the matching row and does not move on.
        if (c.found)
            EXPECT_EQ(d->qrDomaCode->FieldByName("INDEX")->AsString(), c.index);
    }
    // Text after the digits does not count: "1-15)" ends at 15 and "3стр2" is read as 3. A missing
    // lower end still lets 0 into "-5", but a missing upper end does not let 7 into "5-".
    struct Range {
        int number;
        const char* range;
        bool in;
    } ranges[] = {
        {1, "1-15)", true}, {15, "1-15)", true}, {16, "1-15)", false}, {3, "3", true},
        {3, "3стр2", true}, {4, "3", false},     {7, "5-", false},     {0, "-5", true},
    };
    for (const auto& r : ranges)
        EXPECT_EQ(TfmKladr::NumberInRange(r.number, r.range), r.in) << r.number << " " << r.range;
}

// The order matters when an index occurs in more than one table: 962001 belongs to a street and to
// a house on it, and the longer, more exact house code has to win.
TEST_F(Kladr, AnIndexIsLookedForInHousesThenStreetsThenTheClassifier)
{
    Show();
    struct Case {
        const char* index;
        const char* code;
    } cases[] = {
        {"125001", "7700000000000010001"}, // a house
        {"962001", "9600000100000010001"}, // a house and a street: the house
        {"961101", "96001001000000100"},   // a street
        {"963000", "9600200000000"},       // an area
        {"999999", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(d->FindCodeByIndex(c.index), c.code);
        // The three queries have to be closed after each search, whichever table had the match and
        // also when none had, as with 999999.
        for (TQuery* q : {d->qrDomaIndex, d->qrStreetIndex, d->qrKladrIndex})
            EXPECT_FALSE(q->Active());
    }
}

// One of region, area and town is enough together with a house number. Without a place or without
// a house the address is incomplete.
TEST_F(Kladr, CheckAddressTellsWhatIsNotFoundAndWhatIsMissing)
{
    Show();
    struct Case {
        const char *region, *area, *town, *house;
        bool redStreet;
        bool notFound, missing;
    } cases[] = {
        {"Озёрная", "", "", "1", false, false, false}, {"", "Лесной", "", "1", false, false, false},
        {"", "", "Лесной", "1", false, false, false},  {"Озёрная", "", "", "", false, false, true},
        {"", "", "", "1", false, false, true},         {"Озёрная", "", "", "1", true, true, false},
        {"", "", "", "", true, true, true},
    };
    for (const auto& c : cases) {
        SetQuietly(d->leRegion, c.region);
        SetQuietly(d->leArea, c.area);
        SetQuietly(d->leTown, c.town);
        d->leDoma->SetText(c.house);
        TFont f = d->leStreet->EditLabel()->Font();
        // A red label marks a text that was not found, and CheckAddress is expected to read that
        // mark. The colour is set in both directions because the cases share the dialog.
        f.Color = c.redStreet ? clRed : clBlack;
        d->leStreet->EditLabel()->SetFont(f);
        bool notFound = false, missing = false;
        // The result is true when there is something to complain about, so a complete address
        // gives false.
        EXPECT_EQ(d->CheckAddress(notFound, missing), c.notFound || c.missing);
        EXPECT_EQ(notFound, c.notFound);
        EXPECT_EQ(missing, c.missing);
    }
}
