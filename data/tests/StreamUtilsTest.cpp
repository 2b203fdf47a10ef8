// The walk over answers and the stream codecs.
#include <gtest/gtest.h>

#include <thread>

#include "OraSoapProtocol.h"
#include "Streams.h"
#include "streamUtils.h"

namespace {

// One call of the walk's callback. hasText keeps a null text apart from an empty one, which the
// string alone could not do.
struct Call {
    std::string name;
    bool hasText;
    std::string text;
    bool operator==(const Call&) const = default;
};

// Records the calls in order, so a test can compare the whole sequence. The names and texts are
// copied into strings, and a null text becomes "", since a std::string cannot be built from null.
std::vector<Call> Walk(const std::string& answer, const std::string& xpath, const std::string& namespaces, int* rc = nullptr)
{
    std::vector<Call> calls;
    int result = WalkAnswer(answer.data(), int64_t(answer.size()), xpath, namespaces, [&](const char* name, const char* text) {
        calls.push_back({name, text != nullptr, text ? text : ""});
    });
    if (rc)
        *rc = result;
    return calls;
}

std::string Envelope(const std::string& body)
{
    return "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2002/06/soap-envelope\"><env:Body>" +
           body + "</env:Body></env:Envelope>";
}

std::string Rows(const std::string& rows)
{
    return Envelope("<queryOut xmlns=\"http://xmlns.oracle.com/orawsv\"><ROWSET>" + rows + "</ROWSET></queryOut>");
}

// Two entries, the first with its message in CDATA: the walk is expected to give the plain text
// without the CDATA marks.
const std::string FaultAnswer = Envelope(
    "<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text>Error processing input"
    "</env:Text></env:Reason><env:Detail><OracleErrors xmlns=\"http://xmlns.oracle.com/orawsv/faults\">"
    "<OracleError><ErrorNumber>ORA-00942</ErrorNumber><Message><![CDATA[table or view does not exist]]></Message>"
    "</OracleError><OracleError><ErrorNumber>ORA-06512</ErrorNumber><Message>at line 1</Message></OracleError>"
    "</OracleErrors></env:Detail></env:Fault>");

Call C(const char* name, const char* text) { return {name, true, text}; }
// A row element is reported with a null text, before its columns; this is how the receiver of the
// calls learns that a new row begins.
Call Row() { return {"ROW", false, ""}; }

// Takes ints, so values above 0x7F need no casts in the lists, and appends one by one, so zero
// bytes are kept.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

// The bytes that HexToBinaryStream makes of text. WriteString leaves the source positioned at its
// end, so this relies on the codec reading from the start.
std::string Hex(const std::string& text)
{
    TMemoryStream source, target;
    source.WriteString(text);
    HexToBinaryStream(source, target);
    return target.Bytes();
}

} // namespace

TEST(WalkAnswer, Answers)
{
    // The texts expected in the final MessageAnsi call when an answer is refused. The ones below
    // also name the offending field.
    const std::string nullPacket = "Ошибка SOAP:\nСервер ORACLE ответил нулевым пакетом.\nСообщите администратору.";
    const std::string badFormat = "Ошибка SOAP:\nНекорректный формат ответа сервера ORASOAP.\nСообщите администратору.";
    const TAnswerPath& q = QueryResultPath;
    const std::string twice = "Ошибка SOAP:\nВ ответе сервера ORASOAP поле A указано дважды.\nСообщите администратору.";
    const std::string twiceReturn =
        "Ошибка SOAP:\nВ ответе сервера ORASOAP поле RETURN указано дважды.\nСообщите администратору.";
    const std::string nested =
        "Ошибка SOAP:\nВ ответе сервера ORASOAP поле A содержит другие поля.\nСообщите администратору.";
    // The calls are those expected in order, with rc 0 or -1. A refused answer still delivers what
    // was read before the error: with A=1 in the first row and A=1, A=2 in the second, both rows
    // and both ones arrive before MessageAnsi. Names are checked per row, so A in two rows is
    // fine. A bad expression, an unbound prefix or a malformed namespace list gives 0 and no
    // calls, just like an answer without rows. "Cut off" ends at byte 60, inside the envelope's
    // namespace address.
    struct Case {
        const char* what;
        std::string answer;
        std::string xpath, namespaces;
        int rc;
        std::vector<Call> calls;
    } cases[] = {
        {"zero bytes", "", q.xpath, q.namespaces, -1, {C("MessageAnsi", nullPacket.c_str())}},
        {"garbage", "HTTP/1.1 502 Bad Gateway", q.xpath, q.namespaces, -1, {C("MessageAnsi", badFormat.c_str())}},
        {"cut off", Rows("<ROW><A>1</A>").substr(0, 60), q.xpath, q.namespaces, -1, {C("MessageAnsi", badFormat.c_str())}},
        {"two rows of three columns",
         Rows("<ROW><A>1</A><B>2</B><C>3</C></ROW><ROW><A>4</A><B>5</B><C>6</C></ROW>"), q.xpath, q.namespaces, 0,
         {Row(), C("A", "1"), C("B", "2"), C("C", "3"), Row(), C("A", "4"), C("B", "5"), C("C", "6")}},
        {"an empty and a missing column give no call", Rows("<ROW><A>1</A><B/><C>3</C></ROW><ROW><A>4</A></ROW>"),
         q.xpath, q.namespaces, 0, {Row(), C("A", "1"), C("C", "3"), Row(), C("A", "4")}},
        {"escaped and Cyrillic text", Rows("<ROW><A>O&apos;Нил &amp; &quot;Ко&quot;</A></ROW>"), q.xpath, q.namespaces, 0,
         {Row(), C("A", "O'Нил & \"Ко\"")}},
        {"no rows", Rows(""), q.xpath, q.namespaces, 0, {}},
        {"rows of another namespace",
         Envelope("<queryOut xmlns=\"urn:other\"><ROWSET><ROW><A>1</A></ROW></ROWSET></queryOut>"), q.xpath,
         q.namespaces, 0, {}},
        {"a fault", FaultAnswer, FaultPath.xpath, FaultPath.namespaces, 0,
         {C("ErrorNumber", "ORA-00942"), C("Message", "table or view does not exist"), C("ErrorNumber", "ORA-06512"),
          C("Message", "at line 1")}},
        {"a fault holds no rows", FaultAnswer, q.xpath, q.namespaces, 0, {}},
        {"a statement result",
         Envelope("<EXECUTE_IMMEDIATEOutput xmlns=\"http://xmlns.oracle.com/orawsv/KVADU/EXECUTE_IMMEDIATE\">"
                  "<RETURN>42</RETURN></EXECUTE_IMMEDIATEOutput>"),
         StatementResultPath.xpath, StatementResultPath.namespaces, 0, {C("RETURN", "42")}},
        {"comments are no part of a value", Rows("<ROW><A><!--c-->1</A><B>2<!--d-->3<?pi x?></B><C><!--e--></C></ROW>"),
         q.xpath, q.namespaces, 0, {Row(), C("A", "1"), C("B", "23")}},
        {"blanks around the columns of a row", Rows("<ROW>\n  <A>1</A>\n</ROW>"), q.xpath, q.namespaces, 0,
         {Row(), C("A", "1")}},
        {"a column named twice", Rows("<ROW><A>1</A></ROW><ROW><A>1</A><A>2</A></ROW>"), q.xpath, q.namespaces, -1,
         {Row(), C("A", "1"), Row(), C("A", "1"), C("MessageAnsi", twice.c_str())}},
        {"a column inside a column", Rows("<ROW><A><B>1</B></A></ROW>"), q.xpath, q.namespaces, -1,
         {Row(), C("MessageAnsi", nested.c_str())}},
        {"an empty fault entry still gives its names",
         Envelope("<OracleError xmlns=\"http://xmlns.oracle.com/orawsv/faults\"><ErrorNumber/><Message></Message>"
                  "</OracleError>"),
         FaultPath.xpath, FaultPath.namespaces, 0, {{"ErrorNumber", false, ""}, {"Message", false, ""}}},
        {"a value named twice", Envelope("<EXECUTE_IMMEDIATEOutput xmlns=\"http://xmlns.oracle.com/orawsv/KVADU/"
                                         "EXECUTE_IMMEDIATE\"><RETURN>1</RETURN><RETURN>2</RETURN>"
                                         "</EXECUTE_IMMEDIATEOutput>"),
         StatementResultPath.xpath, StatementResultPath.namespaces, -1,
         {C("RETURN", "1"), C("MessageAnsi", twiceReturn.c_str())}},
        {"a bad expression", Rows("<ROW><A>1</A></ROW>"), "//orawsv:[", q.namespaces, 0, {}},
        {"an unbound prefix", Rows("<ROW><A>1</A></ROW>"), "//other:ROW", q.namespaces, 0, {}},
        {"a namespace list without =", Rows("<ROW><A>1</A></ROW>"), q.xpath, "orawsv", 0, {}},
        {"leading blanks and two pairs", Rows("<ROW><A>1</A></ROW>"), "//x:queryOut/y:ROWSET//*",
         "  x=http://xmlns.oracle.com/orawsv y=http://xmlns.oracle.com/orawsv", 0, {Row(), C("A", "1")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 99, so a result that was never stored would show up.
        int rc = 99;
        EXPECT_EQ(Walk(c.answer, c.xpath, c.namespaces, &rc), c.calls);
        EXPECT_EQ(rc, c.rc);
    }
}

// The answer would give four calls: ROW, A, ROW, A. The exception comes in the second, and the
// count of 2 shows that the walk made no further call after it.
TEST(WalkAnswer, AnExceptionOfTheCallbackLeavesTheWalk)
{
    const std::string answer = Rows("<ROW><A>1</A></ROW><ROW><A>2</A></ROW>");
    int calls = 0;
    EXPECT_THROW(WalkAnswer(answer.data(), int64_t(answer.size()), QueryResultPath.xpath, QueryResultPath.namespaces,
                            [&](const char*, const char*) {
                                if (++calls == 2)
                                    throw EDatabaseError("refused");
                            }),
                 EDatabaseError);
    EXPECT_EQ(calls, 2);
}

TEST(WalkAnswer, WalksInTwoThreadsReportToTheirOwnCallbacks)
{
    std::string a, b;
    // Long inputs, 2000 rows walked five times on each side, give the two walks time to overlap.
    // Each answer has a column name of its own, so a call that reached the wrong callback is
    // recognised by its name.
    for (int i = 0; i < 2000; ++i) {
        a += "<ROW><A>a</A></ROW>";
        b += "<ROW><B>b</B></ROW>";
    }
    // ROW is common to both answers and says nothing about the origin, so it is let through.
    auto count = [](const std::string& rows, const char* expected, int& wrong) {
        const std::string answer = Rows(rows);
        for (int round = 0; round < 5; ++round)
            WalkAnswer(answer.data(), int64_t(answer.size()), QueryResultPath.xpath, QueryResultPath.namespaces,
                       [&](const char* name, const char*) {
                           if (std::string(name) != "ROW" && std::string(name) != expected)
                               ++wrong;
                       });
    };
    // Each counter is written by one thread only and read after the join, so plain ints are
    // enough.
    int wrongA = 0, wrongB = 0;
    std::thread other([&] { count(b, "B", wrongB); });
    count(a, "A", wrongA);
    other.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
}

// Digits pair up from the right: an odd count acts as if a zero stood in front, so "0A1" is read
// as 00 A1 and "F" as 0F.
TEST(HexCodecs, HexToBinary)
{
    struct Case {
        const char* hex;
        std::string bytes;
    } cases[] = {
        {"0A1", Bytes({0x00, 0xA1})},
        {"4142", "AB"},
        {"", ""},
        {"F", Bytes({0x0F})},
        {"00FF7F80", Bytes({0x00, 0xFF, 0x7F, 0x80})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(c.hex), c.bytes) << c.hex;
}

// Only 0-9 and capital A-F count as digits; small letters, blanks and line breaks are refused too.
// "41 42" begins with a good pair, yet the target must stay empty, so nothing may be written
// before the error is found.
TEST(HexCodecs, HexToBinaryRefusesWhatIsNoDigitAndWritesNothing)
{
    for (const char* bad : {"0a", "4G", "41 42", "41\n42", "-1", "ZZ"}) {
        SCOPED_TRACE(bad);
        TMemoryStream source, target;
        source.WriteString(bad);
        EXPECT_THROW(HexToBinaryStream(source, target), EConvertError);
        EXPECT_EQ(target.Size(), 0);
    }
    TMemoryStream source, target;
    // The message gives the character code in hexadecimal and the position from 1: "G" is 0x47 and
    // stands third in "12G4".
    source.WriteString("12G4");
    try {
        HexToBinaryStream(source, target);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_NE(e.Message.find("код 47, позиция 3"), std::string::npos) << e.Message;
    }
}

TEST(HexCodecs, HexToBinaryReadsTheWholeSourceAndWritesAtTheTargetsPosition)
{
    TMemoryStream source, target;
    source.WriteString("4142");
    target.WriteString("xyz");
    // Writing starts at position 1, so the two bytes 41 42 replace "yz" and the "x" before them
    // stays.
    target.SetPosition(1);
    HexToBinaryStream(source, target); // the source's position is at its end
    EXPECT_EQ(target.Bytes(), "xAB");
}

// The output is two capital digits per byte and then a zero byte, even for an empty source. The
// expected strings are given their length, as a string built from the literal alone would stop
// before that zero.
TEST(HexCodecs, BinaryToHexEndsWithAZeroByte)
{
    struct Case {
        std::string bytes;
        std::string hex;
    } cases[] = {
        {Bytes({0x0F, 0xA0}), std::string("0FA0\0", 5)},
        {"", std::string("\0", 1)},
        {"AB", std::string("4142\0", 5)},
    };
    for (const auto& c : cases) {
        TMemoryStream source, target;
        source.WriteString(c.bytes);
        BinaryToHexStream(source, target);
        EXPECT_EQ(target.Bytes(), c.hex);
    }
}

TEST(HexCodecs, EveryByteGoesThereAndBack)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    TMemoryStream source, hex, back;
    source.WriteString(all);
    BinaryToHexStream(source, hex);
    // 256 bytes make 512 digits and the closing zero, 513 in all. The zero is no hex digit, so it
    // is cut off before the way back.
    hex.SetSize(hex.Size() - 1);
    HexToBinaryStream(hex, back);
    EXPECT_EQ(back.Bytes(), all);
}

TEST(RecodeStream, ConvertsTheWholeSource)
{
    // "Привет" in CP866, and box-drawing characters, which take three bytes each in UTF-8.
    const std::string privet = Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2});
    // 5000 bytes grow to 15000 in UTF-8, so the conversion must cope with output three times as
    // long as its input, and must not stop after a first block.
    std::string boxes(5000, char(0xC4)); // "─"
    std::string expectedBoxes;
    for (int i = 0; i < 5000; ++i)
        expectedBoxes += "\xE2\x94\x80";
    struct Case {
        std::string cp866;
        std::string utf8;
    } cases[] = {{privet, "Привет"}, {"<a>1</a>", "<a>1</a>"}, {"", ""}, {boxes, expectedBoxes}};
    for (const auto& c : cases) {
        TMemoryStream source, target;
        source.WriteString(c.cp866);
        RecodeStream(source, target, "CP866", "UTF-8");
        EXPECT_EQ(target.Bytes(), c.utf8);
    }
}

// Both kinds of failure raise an Exception: a code page that iconv does not know, with both page
// names in the message, and input that is not valid in the source page.
TEST(RecodeStream, RaisesForAnUnknownCodePageOrForeignInput)
{
    TMemoryStream source, target;
    source.WriteString("abc");
    try {
        RecodeStream(source, target, "NO-SUCH-PAGE", "UTF-8");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "error open iconv from NO-SUCH-PAGE to UTF-8");
    }
    TMemoryStream notUtf8, out;
    // The byte 0xFF occurs nowhere in UTF-8. The valid "a" before it must not reach the target
    // either, so a failed conversion leaves no partial output.
    notUtf8.WriteString(Bytes({'a', 0xFF, 'b'}));
    EXPECT_THROW(RecodeStream(notUtf8, out, "UTF-8", "CP866"), Exception);
    EXPECT_EQ(out.Size(), 0);
}

// UTF-8 text goes in and CP866 bytes come out. The page keeps Ё apart from the other capitals, at
// 0xF0. Unlike RecodeStream, this conversion does not raise for a bad byte: it puts "?" in its
// place, so "a", 0xFF, "b" becomes "a?b".
TEST(AnsiToOem, TextInTheOemCodePage)
{
    struct Case {
        std::string text;
        std::string oem;
    } cases[] = {
        {"Привет, мир", Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, ',', ' ', 0xAC, 0xA8, 0xE0})},
        {"SELECT 1 FROM dual", "SELECT 1 FROM dual"},
        {"Ёж", Bytes({0xF0, 0xA6})},
        {"", ""},
        {Bytes({'a', 0xFF, 'b'}), "a?b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiToOem(c.text), c.oem) << c.text;
    // The star takes three bytes in UTF-8, so a replacement made byte by byte would give three
    // characters, not one.
    EXPECT_EQ(AnsiToOem("★").size(), 1u) << "a character that the page lacks takes one place";
}
