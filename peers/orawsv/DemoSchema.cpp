/*
 * Builds a SQLite database that imitates an Oracle-style schema and fills it with fixed demo rows
 * and computed pictures. The constant table descriptions drive everything: CreateSchema turns each
 * into a CREATE TABLE plus two checking triggers, and the column-list functions read the same
 * questionnaire description, so a column added there reaches the table, its checks and the lists
 * together. CreateSchema has to run before FillDemoData, because the demo inserts need the tables,
 * pass through the triggers and take keys from the sequence it sets. Both work on the caller's
 * connection, begin no transaction of their own and report failure by throwing std::runtime_error.
 */
#include "DemoSchema.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <sqlite3.h>

#include "TextCodec.h"

namespace orawsv {
namespace {

// Each kind decides two things elsewhere: the declared SQL type in DeclaredType and the trigger
// condition in ColumnChecks. A new kind needs a case in both switches.
enum class Type { Key, Number, Text, Date, Blob };

// The size is read only for Type::Text; the other kinds carry 0. The name is a bare pointer, so it
// has to outlive the table description, which string literals do.
struct ColumnSpec {
  const char* name;
  Type type;
  int size;  // characters of a text column
};

// The order of the columns is the order in the created table, and also the order in which
// ColumnChecks tests them. Names go into SQL between double quotes without escaping, so they must
// not contain a double quote.
struct TableSpec {
  const char* name;
  std::vector<ColumnSpec> columns;
};

// One flat table holds all the pick lists. GROUP_NAME carries the name of the questionnaire column
// that a list belongs to, such as SEX or NATIONALITY, and FIELD_NAME the value stored in that
// column.
const TableSpec kDictionary{"DICTIONARY",
                            {{"DICTIONARY_ID", Type::Key, 0},
                             {"GROUP_NAME", Type::Text, 64},
                             {"FIELD_NAME", Type::Text, 255},
                             {"COMMENTT", Type::Text, 255}}};

// PARENT_ID holds the TDICTIONARY_ID of the row above and is NULL for a root. No foreign key is
// declared, so rows may be inserted before their parents, as the demo rows are.
const TableSpec kTreeDictionary{"TDICTIONARY",
                                {{"TDICTIONARY_ID", Type::Key, 0},
                                 {"PARENT_ID", Type::Number, 0},
                                 {"PROJECT", Type::Text, 64},
                                 {"GROUP_NAME", Type::Text, 64},
                                 {"FIELD_NAME", Type::Text, 255}}};

// Shaped like DICTIONARY, but grouped by PDICT_TYPE instead of GROUP_NAME.
const TableSpec kProductDictionary{"PDICT",
                                   {{"PDICT_ID", Type::Key, 0},
                                    {"PDICT_TYPE", Type::Text, 64},
                                    {"FIELD_NAME", Type::Text, 255},
                                    {"COMMENTT", Type::Text, 255}}};

// The questionnaire view of the central database: the workstation reads and writes it by these names.
const TableSpec kQuestionnaire{
    "ANKETA_VIEW",
    {{"ANKETA_ID", Type::Key, 0},
     {"A_STATUS_CODE", Type::Text, 50},
     {"LASTNAME", Type::Text, 100},
     {"A_TYPE_CODE", Type::Text, 50},
     {"FIRSTNAME", Type::Text, 100},
     {"MIDNAME", Type::Text, 100},
     {"PHONE2", Type::Text, 50},
     {"PORTRAIT", Type::Blob, 0},
     {"SIGNATURE", Type::Blob, 0},
     {"CREATED_ON", Type::Date, 0},
     {"EMAIL", Type::Text, 100},
     {"SEX", Type::Text, 20},
     {"A_DOC_CODE", Type::Text, 100},
     {"DOC_SERIYA", Type::Text, 20},
     {"DOC_WHEN", Type::Date, 0},
     {"DOC_WHO", Type::Text, 255},
     {"DOC_NUM", Type::Text, 30},
     {"BIRTHDAY", Type::Date, 0},
     {"NOMER", Type::Text, 30},
     {"STUDBILET_NUM", Type::Text, 30},
     {"ADDR_IND_REG", Type::Text, 10},
     {"ADDR_IND_FACT", Type::Text, 10},
     {"ADDR_IND_POST", Type::Text, 10},
     {"DOC_WHO2", Type::Text, 255},
     {"CODEWORD", Type::Text, 50},
     {"HR_DIVISION_ID", Type::Number, 0},
     {"ST_GROUP_ID", Type::Number, 0},
     {"LATINNAME", Type::Text, 200},
     {"BIRTHPLACE", Type::Text, 255},
     {"FAMILY_STATUS", Type::Text, 50},
     {"DOC_CODWHO", Type::Text, 20},
     {"DOC_PHOTO", Type::Blob, 0},
     {"DOCUMENT", Type::Blob, 0},
     {"ADDRESS_REG", Type::Text, 1000},
     {"ADDR_COUNTRY_REG", Type::Text, 100},
     {"ADDR_REGION_REG", Type::Text, 200},
     {"ADDR_TOWN_REG", Type::Text, 200},
     {"ADDR_HOUSE_REG", Type::Text, 20},
     {"ADDR_BUILDING_REG", Type::Text, 20},
     {"ADDR_STREET_REG", Type::Text, 200},
     {"ADDR_FLAT_REG", Type::Text, 20},
     {"ADDR_PHONE_REG", Type::Text, 50},
     {"ADDRESS_FACT", Type::Text, 1000},
     {"ADDR_COUNTRY_FACT", Type::Text, 100},
     {"ADDR_REGION_FACT", Type::Text, 200},
     {"ADDR_TOWN_FACT", Type::Text, 200},
     {"ADDR_HOUSE_FACT", Type::Text, 20},
     {"ADDR_BUILDING_FACT", Type::Text, 20},
     {"ADDR_STREET_FACT", Type::Text, 200},
     {"ADDR_FLAT_FACT", Type::Text, 20},
     {"ADDRESS_POST", Type::Text, 1000},
     {"ADDR_COUNTRY_POST", Type::Text, 100},
     {"ADDR_REGION_POST", Type::Text, 200},
     {"ADDR_TOWN_POST", Type::Text, 200},
     {"ADDR_HOUSE_POST", Type::Text, 20},
     {"ADDR_BUILDING_POST", Type::Text, 20},
     {"ADDR_STREET_POST", Type::Text, 200},
     {"ADDR_FLAT_POST", Type::Text, 20},
     {"MOBILE_PHONE", Type::Text, 50},
     {"MOBILE_OPERATOR", Type::Text, 50},
     {"NATIONALITY", Type::Text, 100},
     {"NATIONALITY_COD", Type::Text, 10},
     {"MIGRANT_CARD_NUMBER", Type::Text, 30},
     {"MIGRANT_CARD_SDATE", Type::Date, 0},
     {"MIGRANT_CARD_EDATE", Type::Date, 0},
     {"VOUCHER_COD", Type::Text, 20},
     {"VOUCHER_NAME", Type::Text, 255},
     {"VOUCHER_SERIA", Type::Text, 20},
     {"VOUCHER_NUMBER", Type::Text, 30},
     {"VOUCHER_SDATE", Type::Date, 0},
     {"VOUCHER_EDATE", Type::Date, 0},
     {"CAMPUS_CARD_NUMBER", Type::Text, 30},
     {"IDENTIFICATION_CARD_NUMBER", Type::Text, 30},
     {"BANK_VALIDATE", Type::Text, 20},
     {"SNILS", Type::Text, 14},
     {"A_SPECIALITY", Type::Text, 255},
     {"A_SPECIALITY_TYPE", Type::Text, 50},
     {"A_STUDY_FORM", Type::Text, 50},
     {"ENROLMENT_DATE", Type::Date, 0},
     {"A_TYPE_CARD", Type::Text, 50},
     {"WORKNAME", Type::Text, 255},
     {"WORKADDR", Type::Text, 255},
     {"WORKPOST", Type::Text, 255},
     {"WORKPHONE", Type::Text, 50},
     {"INN", Type::Text, 12}}};

// GLOB must match the whole value, so a date without a time is refused: "2004-03-14" fails and
// "2004-03-14 00:00:00" passes. Only the shape is tested, not whether the month or day exists.
constexpr const char* kStoredDatePattern =
    "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]";

struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;
// Messages from sqlite3_exec are allocated by SQLite and have to go back through sqlite3_free, not
// delete or free.
struct SqliteTextFree {
  void operator()(char* text) const { sqlite3_free(text); }
};

// Runs SQL that returns nothing of interest and turns any failure into an exception. The schema
// statements all pass through here, hence the fixed wording of the message.
void Exec(sqlite3* db, const std::string& sql)
{
  char* raw = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &raw);
  // Takes ownership before the result is looked at, so the message is freed on the throwing path
  // too. The pointer may be null even on failure, which the next lines allow for.
  const std::unique_ptr<char, SqliteTextFree> error(raw);
  if (rc != SQLITE_OK) {
    const std::string message = error ? error.get() : "unknown error";
    throw std::runtime_error("cannot create the schema: " + message);
  }
}

// SQLite ignores the lengths but derives a column's affinity from the words in the type, and the
// checks rely on that. VARCHAR2 contains CHAR and gives text affinity, while NUMBER(10) and DATE
// give numeric affinity.
std::string DeclaredType(const ColumnSpec& column)
{
  switch (column.type) {
    // The word has to be exactly INTEGER: only then is the column an alias of the rowid, and
    // AUTOINCREMENT is accepted on nothing else.
    case Type::Key: return "INTEGER PRIMARY KEY AUTOINCREMENT";
    case Type::Number: return "NUMBER(10)";
    case Type::Text: return "VARCHAR2(" + std::to_string(column.size) + ")";  // counted in characters
    // Numeric affinity leaves "2004-03-14 00:00:00" as text because it is not a well-formed
    // number. A bare "2004" would become an integer, and the date check then refuses it.
    case Type::Date: return "DATE";
    case Type::Blob: return "BLOB";
  }
  return "";
}

// SQLite keeps whatever it is given; these checks refuse what the server's column types refuse,
// with the server's error numbers.
std::string ColumnChecks(const TableSpec& table, std::string_view schema)
{
  // Collects the WHEN arms of one CASE expression. The first arm that is true raises, so when
  // several columns are wrong the error names the one that stands first in the table description.
  std::string cases;
  for (const ColumnSpec& c : table.columns) {
    const std::string value = "NEW.\"" + std::string(c.name) + "\"";
    std::string condition, message;
    switch (c.type) {
      // The key needs no arm: SQLite itself refuses a value that is not an integer in an INTEGER
      // PRIMARY KEY and generates a key for NULL.
      case Type::Key: continue;
      case Type::Number:
        // The trigger sees the value after affinity has been applied. The text "23" has become the
        // integer 23 and passes, while "abc" is still text and is refused.
        condition = value + " IS NOT NULL AND typeof(" + value + ") NOT IN ('integer', 'real')";
        message = "ORA-01722: invalid number";
        break;
      case Type::Text:
        // For text, length() counts characters rather than bytes, so Cyrillic letters count as one
        // each. For NULL the comparison yields NULL, which a WHEN arm treats as false, so NULL
        // passes without a test of its own.
        condition = "length(" + value + ") > " + std::to_string(c.size);
        // With the schema "demo", an overlong LASTNAME gives: value too large for column
        // "DEMO"."ANKETA_VIEW"."LASTNAME" (maximum: 100). The text ends up inside a single-quoted
        // SQL literal, so the schema name must not contain a single quote.
        message = "ORA-12899: value too large for column \"" + UpperAscii(schema) + "\".\"" + table.name + "\".\"" +
                  c.name + "\" (maximum: " + std::to_string(c.size) + ")";
        break;
      case Type::Date:
        condition = value + " IS NOT NULL AND " + value + " NOT GLOB '" + kStoredDatePattern + "'";
        message = "ORA-01861: literal does not match format string";
        break;
      case Type::Blob:
        // A BLOB column converts nothing on storage, so text bound to it stays text and is caught
        // here. Even an empty string is refused; an absent picture has to be bound as NULL.
        condition = value + " IS NOT NULL AND typeof(" + value + ") <> 'blob'";
        message = "ORA-00932: inconsistent datatypes: expected BLOB got CHAR";
        break;
    }
    // ABORT undoes the whole statement that fired the trigger but leaves an enclosing transaction
    // open, so the caller can go on after a refused row.
    cases += " WHEN " + condition + " THEN RAISE(ABORT, '" + message + "')";
  }
  return cases;
}

// The table must have at least one column that is not a key. Otherwise the checks are empty and
// the trigger would hold a CASE without arms, which is a syntax error.
void CreateTable(sqlite3* db, const TableSpec& table, std::string_view schema)
{
  std::string sql = "CREATE TABLE \"" + std::string(table.name) + "\" (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += "\"" + std::string(table.columns[i].name) + "\" " + DeclaredType(table.columns[i]);
    // The default produces the same "YYYY-MM-DD HH:MM:SS" form that the date check demands, in
    // local time. It applies only when an INSERT leaves the column out; an explicit NULL stays
    // NULL.
    if (std::string_view(table.columns[i].name) == "CREATED_ON") sql += " DEFAULT (datetime('now', 'localtime'))";
  }
  Exec(db, sql + ")");
  const std::string checks = ColumnChecks(table, schema);
  // One trigger serves one event, so the same checks are installed twice. They run after the row
  // is written, when the values have their stored types, and an UPDATE tests every checked column,
  // not just the changed ones.
  for (const char* event : {"INSERT", "UPDATE"}) {
    Exec(db, "CREATE TRIGGER \"" + std::string(table.name) + "_CHECK_" + event + "\" AFTER " + event + " ON \"" +
                 table.name + "\" BEGIN SELECT CASE" + checks + " END; END");
  }
}

// ---- demo pictures: small drawings as JPEG files, as the workstation stores them ------------------------

struct Rgb {
  // Channels run from 0 to 255 but may be fractional or out of range while painting; Picture
  // clamps and rounds them.
  double r, g, b;
};

// libjpeg must not end the process on an error: the error leaves through the jump.
struct JpegErrors {
  // Must remain the first member: LeaveOnJpegError receives a pointer to the manager and casts it
  // to the enclosing JpegErrors.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump skips C++ destructors in the frames
// it leaves, so throwing is left to EncodeRgb, which owns the objects.
void LeaveOnJpegError(j_common_ptr info)
{
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Owns the libjpeg state and the output buffer, so that both are released on success and on the
// exception alike. The zeroed info lets the destructor run even if creation failed, because
// libjpeg then finds no memory manager to tear down.
struct Compressor {
  jpeg_compress_struct info{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  ~Compressor()
  {
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest obtains the buffer with malloc, so it is released with free.
    std::free(buffer);
  }
};

// Expects exactly width * height * 3 bytes, rows from top to bottom with no padding, three bytes
// per pixel in the order red, green, blue. The result is a complete JPEG file held in a string.
std::string EncodeRgb(const std::vector<unsigned char>& pixels, int width, int height)
{
  Compressor c;
  JpegErrors errors;
  // The error handler has to be in place before jpeg_create_compress, which can already fail and
  // report through it.
  c.info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = LeaveOnJpegError;
  // setjmp returns 0 when first called and 1 after an error in any later libjpeg call. No object
  // with a destructor may be created between here and the end of the encoding, since a jump back
  // would skip it.
  if (setjmp(errors.jump) != 0) throw std::runtime_error("cannot encode a demo picture");
  jpeg_create_compress(&c.info);
  jpeg_mem_dest(&c.info, &c.buffer, &c.size);
  c.info.image_width = static_cast<JDIMENSION>(width);
  c.info.image_height = static_cast<JDIMENSION>(height);
  c.info.input_components = 3;
  c.info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. The quality comes after,
  // because the defaults would overwrite it.
  jpeg_set_defaults(&c.info);
  jpeg_set_quality(&c.info, 85, TRUE);
  jpeg_start_compress(&c.info, TRUE);
  while (c.info.next_scanline < c.info.image_height) {
    // libjpeg advances next_scanline itself, which both ends the loop and gives the offset: at
    // width 90, row 2 starts at byte 2 * 90 * 3 = 540. The cast is there because libjpeg takes
    // non-const row pointers although it only reads the pixels.
    auto* row = const_cast<unsigned char*>(pixels.data() + static_cast<std::size_t>(c.info.next_scanline) * width * 3);
    jpeg_write_scanlines(&c.info, &row, 1);
  }
  // Finishing flushes the remaining output and stores the final buffer address and length, so
  // neither may be read before this call.
  jpeg_finish_compress(&c.info);
  return std::string(reinterpret_cast<const char*>(c.buffer), c.size);
}

// Calls paint once per pixel with x growing to the right and y downwards, then encodes the result.
// The callable only has to return an Rgb for a position, so a drawing is a plain formula without a
// canvas.
template <typename Paint>
std::string Picture(int width, int height, Paint paint)
{
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  // Clamping comes before the narrowing: 300 becomes 255, whereas a bare cast would wrap it to 44.
  auto byte = [](double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 255.0))); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = paint(x, y);
      const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
      pixels[at] = byte(c.r);
      pixels[at + 1] = byte(c.g);
      pixels[at + 2] = byte(c.b);
    }
  }
  return EncodeRgb(pixels, width, height);
}

// A passport-style portrait placeholder: a head and shoulders on a light background.
std::string Portrait(Rgb suit, Rgb hair)
{
  const int w = 90, h = 120;
  return Picture(w, h, [&](int x, int y) -> Rgb {
    // Puts zero at the vertical axis of the picture. Each of the next three values is an ellipse
    // equation that is at most 1 inside the shape: the head is centred at y 48 with radii 17 and
    // 22, and the body at y 125, below the lower edge, so only its top shows.
    const double fx = x - w / 2.0;
    const double head = (fx * fx) / (17.0 * 17.0) + ((y - 48.0) * (y - 48.0)) / (22.0 * 22.0);
    const double hairLine = (fx * fx) / (19.0 * 19.0) + ((y - 40.0) * (y - 40.0)) / (20.0 * 20.0);
    const double body = (fx * fx) / (40.0 * 40.0) + ((y - 125.0) * (y - 125.0)) / (45.0 * 45.0);
    // The order of the tests is the stacking order. On the axis at y 30 the point lies in both the
    // head and the hair ellipse and becomes skin; at y 25 it is outside the head but inside the
    // hair, so hair shows only as a rim around the face.
    if (head <= 1.0) return {233, 196, 168};
    if (hairLine <= 1.0 && y < 44) return hair;
    if (body <= 1.0) return suit;
    // Background that darkens downwards: red falls from 214 at the top to 184.25 in the last row,
    // y 119.
    return {214 - y * 0.25, 224 - y * 0.2, 236 - y * 0.1};
  });
}

// A signature placeholder: a dark blue stroke on white.
std::string Signature(double phase)
{
  const int w = 160, h = 48;
  return Picture(w, h, [&](int x, int y) -> Rgb {
    const double t = x / static_cast<double>(w);
    // A slow wave whose height shrinks to the right, from 12 at the left edge to 8.4 in the
    // middle, plus a faster ripple of 5. The sum stays within 17 of the centre line at 24, so the
    // stroke fits the 48 rows. The phase shifts only the slow wave, which makes the signatures
    // differ.
    const double curve = h / 2.0 + 12.0 * std::sin(t * 11.0 + phase) * (1.0 - t * 0.6) + 5.0 * std::sin(t * 31.0);
    // The stroke covers three or four pixels in each column, with a blank margin left at both
    // sides.
    if (x > 8 && x < w - 10 && std::abs(y - curve) < 1.6) return {25, 35, 110};
    return {255, 255, 255};
  });
}

// ---- demo rows -------------------------------------------------------------------------------------------

class Inserter {
 public:
  Inserter(sqlite3* db, const std::string& sql) : db_(db)
  {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("cannot prepare the demo data: ") + sqlite3_errmsg(db));
    // On a failed prepare SQLite leaves the pointer null, so nothing leaks when the constructor
    // throws before this point.
    statement_.reset(raw);
  }

  // Binds the values in order to the parameters and stores the row, so their order must match the
  // column list of the SQL. An empty string becomes NULL, as Oracle treats it.
  void Row(const std::vector<std::string>& values)
  {
    sqlite3_reset(statement_.get());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      // SQLite numbers parameters from 1, hence i + 1 above. SQLITE_TRANSIENT makes SQLite copy
      // the bytes, so the caller's strings need not live until the step.
      if (values[i].empty())
        sqlite3_bind_null(statement_.get(), index);
      else
        sqlite3_bind_text(statement_.get(), index, values[i].data(), static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
    }
    Step();
  }

  // An empty string here still binds a zero-length blob, not NULL; for a missing picture use Text
  // with an empty string.
  void Blob(int index, const std::string& bytes)
  {
    sqlite3_bind_blob(statement_.get(), index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }

  void Text(int index, const std::string& text)
  {
    if (text.empty())
      sqlite3_bind_null(statement_.get(), index);
    else
      sqlite3_bind_text(statement_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }

  // Also the place where a value refused by the table's triggers surfaces, with the ORA message in
  // the exception text.
  void Step()
  {
    if (sqlite3_step(statement_.get()) != SQLITE_DONE)
      throw std::runtime_error(std::string("cannot store the demo data: ") + sqlite3_errmsg(db_));
    // The reset makes the statement ready for another run. It keeps the old bindings, so they are
    // cleared separately; otherwise a parameter not bound next time would repeat the previous
    // row's value.
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
  }

 private:
  sqlite3* db_;
  Statement statement_;
};

// Keys are left to SQLite and follow the order of the rows. The questionnaires below use these
// FIELD_NAME texts literally, so rewording an entry here means changing it there too. An empty
// comment is stored as NULL.
void FillDictionary(sqlite3* db)
{
  Inserter insert(db, "INSERT INTO DICTIONARY (GROUP_NAME, FIELD_NAME, COMMENTT) VALUES (?, ?, ?)");
  const std::vector<std::vector<std::string>> rows = {
      {"SEX", "Мужской", "М"},
      {"SEX", "Женский", "Ж"},
      {"A_DOC_CODE", "Паспорт гражданина Российской Федерации", "21"},
      {"A_DOC_CODE", "Заграничный паспорт гражданина Российской Федерации", "22"},
      {"A_DOC_CODE", "Паспорт иностранного гражданина", "10"},
      {"A_DOC_CODE", "Вид на жительство", "12"},
      {"A_DOC_CODE", "Временное удостоверение личности гражданина РФ", "14"},
      {"FAMILY_STATUS", "Не состоит в браке", ""},
      {"FAMILY_STATUS", "Состоит в браке", ""},
      {"FAMILY_STATUS", "Разведён (разведена)", ""},
      {"FAMILY_STATUS", "Вдовец (вдова)", ""},
      {"A_STATUS_CODE", "Новая", "Анкета заполнена, не проверена"},
      {"A_STATUS_CODE", "Проверена", "Данные сверены с документами"},
      {"A_STATUS_CODE", "Передана в банк", "Отправлена на выпуск карты"},
      {"A_STATUS_CODE", "Карта выпущена", ""},
      {"A_STATUS_CODE", "Карта выдана", ""},
      {"A_STATUS_CODE", "Отклонена", "Требуется повторное заполнение"},
      {"A_TYPE_CODE", "Студент", ""},
      {"A_TYPE_CODE", "Аспирант", ""},
      {"A_TYPE_CODE", "Слушатель подготовительного отделения", ""},
      {"A_TYPE_CODE", "Сотрудник", ""},
      {"A_TYPE_CODE", "Преподаватель", ""},
      {"MOBILE_OPERATOR", "МТС", ""},
      {"MOBILE_OPERATOR", "Билайн", ""},
      {"MOBILE_OPERATOR", "МегаФон", ""},
      {"MOBILE_OPERATOR", "Т2", ""},
      {"NATIONALITY", "Российская Федерация", "643"},
      {"NATIONALITY", "Республика Беларусь", "112"},
      {"NATIONALITY", "Республика Казахстан", "398"},
      {"NATIONALITY", "Республика Узбекистан", "860"},
      {"NATIONALITY", "Китайская Народная Республика", "156"},
      {"A_STUDY_FORM", "Очная", ""},
      {"A_STUDY_FORM", "Очно-заочная", ""},
      {"A_STUDY_FORM", "Заочная", ""},
      {"A_SPECIALITY_TYPE", "Бакалавриат", ""},
      {"A_SPECIALITY_TYPE", "Специалитет", ""},
      {"A_SPECIALITY_TYPE", "Магистратура", ""},
      {"A_SPECIALITY_TYPE", "Аспирантура", ""},
      {"A_TYPE_CARD", "Карта студента", "Пропуск и студенческий билет"},
      {"A_TYPE_CARD", "Карта сотрудника", "Пропуск сотрудника"},
      {"A_TYPE_CARD", "Гостевая карта", "Временный пропуск"},
  };
  for (const auto& row : rows) insert.Row(row);
}

// Keys are given explicitly because other rows refer to them: PARENT_ID here, and HR_DIVISION_ID
// and ST_GROUP_ID in the questionnaires. For example, row 12 leads through 7 and 2 to the root 1,
// and group 23 through 21 to 20. The numbers are bound as text and converted by the columns'
// affinity.
void FillTreeDictionary(sqlite3* db)
{
  Inserter insert(db, "INSERT INTO TDICTIONARY (TDICTIONARY_ID, PARENT_ID, PROJECT, GROUP_NAME, FIELD_NAME) VALUES (?, ?, ?, ?, ?)");
  // Rows not in tree order, so that the order of an answer is the query's work.
  const std::vector<std::vector<std::string>> rows = {
      {"7", "2", "КАДРЫ", "HR_DIVISION", "Кафедра информационных систем"},
      {"1", "", "КАДРЫ", "HR_DIVISION", "Университет"},
      {"30", "", "КОНТИНГЕНТ", "ST_GROUP", "Химический факультет"},
      {"2", "1", "КАДРЫ", "HR_DIVISION", "Институт математики и информатики"},
      {"4", "1", "КАДРЫ", "HR_DIVISION", "Административно-хозяйственная служба"},
      {"3", "1", "КАДРЫ", "HR_DIVISION", "Институт естественных наук"},
      {"6", "2", "КАДРЫ", "HR_DIVISION", "Кафедра прикладной математики"},
      {"5", "2", "КАДРЫ", "HR_DIVISION", "Кафедра алгебры и геометрии"},
      {"12", "7", "КАДРЫ", "HR_DIVISION", "Лаборатория программной инженерии"},
      {"9", "3", "КАДРЫ", "HR_DIVISION", "Кафедра физики"},
      {"8", "3", "КАДРЫ", "HR_DIVISION", "Кафедра органической химии"},
      {"11", "4", "КАДРЫ", "HR_DIVISION", "Бухгалтерия"},
      {"10", "4", "КАДРЫ", "HR_DIVISION", "Отдел кадров"},
      {"20", "", "КОНТИНГЕНТ", "ST_GROUP", "Математический факультет"},
      {"22", "20", "КОНТИНГЕНТ", "ST_GROUP", "2 курс"},
      {"21", "20", "КОНТИНГЕНТ", "ST_GROUP", "1 курс"},
      {"24", "21", "КОНТИНГЕНТ", "ST_GROUP", "МТ-102"},
      {"23", "21", "КОНТИНГЕНТ", "ST_GROUP", "МТ-101"},
      {"25", "22", "КОНТИНГЕНТ", "ST_GROUP", "МТ-201"},
      {"31", "30", "КОНТИНГЕНТ", "ST_GROUP", "1 курс"},
      {"32", "31", "КОНТИНГЕНТ", "ST_GROUP", "ХМ-101"},
  };
  for (const auto& row : rows) insert.Row(row);
}

void FillProductDictionary(sqlite3* db)
{
  Inserter insert(db, "INSERT INTO PDICT (PDICT_TYPE, FIELD_NAME, COMMENTT) VALUES (?, ?, ?)");
  const std::vector<std::vector<std::string>> rows = {
      {"ISIC_PRODUCT_CODE", "ISIC", "Международное удостоверение студента"},
      {"ISIC_PRODUCT_CODE", "ITIC", "Международное удостоверение преподавателя"},
      {"ISIC_PRODUCT_CODE", "IYTC", "Международная молодёжная карта"},
      {"BANK_PRODUCT", "МИР Классическая", "Дебетовая карта с функцией пропуска"},
      {"BANK_PRODUCT", "МИР Студенческая", "Карта для получения стипендии"},
  };
  for (const auto& row : rows) insert.Row(row);
}

void FillQuestionnaires(sqlite3* db)
{
  // Only the columns that have a value are listed; the rest become NULL. An empty signature means
  // that there is none.
  struct Person {
    std::map<std::string, std::string> values;
    std::string portrait;
    std::string signature;
  };
  const std::vector<Person> people = {
      {{{"A_STATUS_CODE", "Новая"},
        {"LASTNAME", "Иванов"},
        {"FIRSTNAME", "Пётр"},
        {"MIDNAME", "Сергеевич"},
        {"A_TYPE_CODE", "Студент"},
        {"SEX", "Мужской"},
        {"BIRTHDAY", "2004-03-14 00:00:00"},
        {"BIRTHPLACE", "г. Тула"},
        {"LATINNAME", "IVANOV PETR"},
        {"FAMILY_STATUS", "Не состоит в браке"},
        {"A_DOC_CODE", "Паспорт гражданина Российской Федерации"},
        {"DOC_SERIYA", "7018"},
        {"DOC_NUM", "628341"},
        {"DOC_WHEN", "2018-04-02 00:00:00"},
        {"DOC_WHO", "УМВД России по Тульской области"},
        {"DOC_CODWHO", "710-003"},
        {"ADDR_IND_REG", "300041"},
        {"ADDR_COUNTRY_REG", "Россия"},
        {"ADDR_REGION_REG", "Тульская обл"},
        {"ADDR_TOWN_REG", "Тула г"},
        {"ADDR_STREET_REG", "Ленина пр-кт"},
        {"ADDR_HOUSE_REG", "84"},
        {"ADDR_FLAT_REG", "17"},
        {"ADDRESS_REG", "643,,300041,Тульская,обл,,,Тула,г,,,Ленина,пр-кт,84,дом,,корп,17,кв"},
        {"ADDR_IND_FACT", "119234"},
        {"ADDR_COUNTRY_FACT", "Россия"},
        {"ADDR_TOWN_FACT", "Москва г"},
        {"ADDR_STREET_FACT", "Ломоносовский пр-кт"},
        {"ADDR_HOUSE_FACT", "27"},
        {"ADDR_BUILDING_FACT", "2"},
        {"ADDR_FLAT_FACT", "512"},
        {"MOBILE_PHONE", "+7 916 555-12-34"},
        {"MOBILE_OPERATOR", "МТС"},
        {"EMAIL", "p.ivanov@student.example.ru"},
        {"NATIONALITY", "Российская Федерация"},
        {"NATIONALITY_COD", "643"},
        {"SNILS", "112-233-445 95"},
        {"INN", "710405678912"},
        {"ST_GROUP_ID", "23"},
        {"STUDBILET_NUM", "22-0417"},
        {"A_SPECIALITY", "01.03.02 Прикладная математика и информатика"},
        {"A_SPECIALITY_TYPE", "Бакалавриат"},
        {"A_STUDY_FORM", "Очная"},
        {"ENROLMENT_DATE", "2022-09-01 00:00:00"},
        {"A_TYPE_CARD", "Карта студента"},
        {"CODEWORD", "Тула"},
        {"CREATED_ON", "2024-08-26 10:15:00"}},
       Portrait({40, 52, 84}, {70, 50, 35}),
       Signature(0.3)},
      {{{"A_STATUS_CODE", "Передана в банк"},
        {"LASTNAME", "Смирнова"},
        {"FIRSTNAME", "Анна"},
        {"MIDNAME", "Викторовна"},
        {"A_TYPE_CODE", "Студент"},
        {"SEX", "Женский"},
        {"BIRTHDAY", "2003-11-02 00:00:00"},
        {"BIRTHPLACE", "г. Москва"},
        {"LATINNAME", "SMIRNOVA ANNA"},
        {"FAMILY_STATUS", "Не состоит в браке"},
        {"A_DOC_CODE", "Паспорт гражданина Российской Федерации"},
        {"DOC_SERIYA", "4517"},
        {"DOC_NUM", "903215"},
        {"DOC_WHEN", "2017-12-08 00:00:00"},
        {"DOC_WHO", "ГУ МВД России по г. Москве"},
        {"DOC_CODWHO", "770-095"},
        {"ADDR_IND_REG", "117393"},
        {"ADDR_COUNTRY_REG", "Россия"},
        {"ADDR_TOWN_REG", "Москва г"},
        {"ADDR_STREET_REG", "Профсоюзная ул"},
        {"ADDR_HOUSE_REG", "104"},
        {"ADDR_FLAT_REG", "58"},
        {"MOBILE_PHONE", "+7 925 310-44-18"},
        {"MOBILE_OPERATOR", "МегаФон"},
        {"EMAIL", "anna.smirnova@student.example.ru"},
        {"NATIONALITY", "Российская Федерация"},
        {"NATIONALITY_COD", "643"},
        {"SNILS", "154-876-932 11"},
        {"ST_GROUP_ID", "25"},
        {"STUDBILET_NUM", "21-1186"},
        {"A_SPECIALITY", "01.03.02 Прикладная математика и информатика"},
        {"A_SPECIALITY_TYPE", "Бакалавриат"},
        {"A_STUDY_FORM", "Очная"},
        {"ENROLMENT_DATE", "2021-09-01 00:00:00"},
        {"A_TYPE_CARD", "Карта студента"},
        {"CAMPUS_CARD_NUMBER", "2200 7001 2345 6789"},
        {"BANK_VALIDATE", "09/28"},
        {"CREATED_ON", "2024-09-02 14:40:00"}},
       Portrait({120, 40, 60}, {150, 100, 50}),
       Signature(1.7)},
      {{{"A_STATUS_CODE", "Карта выдана"},
        {"LASTNAME", "Кузнецов"},
        {"FIRSTNAME", "Дмитрий"},
        {"MIDNAME", "Александрович"},
        {"A_TYPE_CODE", "Преподаватель"},
        {"SEX", "Мужской"},
        {"BIRTHDAY", "1979-06-21 00:00:00"},
        {"BIRTHPLACE", "г. Калуга"},
        {"LATINNAME", "KUZNETSOV DMITRII"},
        {"FAMILY_STATUS", "Состоит в браке"},
        {"A_DOC_CODE", "Паспорт гражданина Российской Федерации"},
        {"DOC_SERIYA", "2903"},
        {"DOC_NUM", "114470"},
        {"DOC_WHEN", "2004-07-15 00:00:00"},
        {"DOC_WHO", "ОВД Ленинского округа г. Калуги"},
        {"DOC_CODWHO", "402-001"},
        {"ADDR_IND_REG", "119331"},
        {"ADDR_COUNTRY_REG", "Россия"},
        {"ADDR_TOWN_REG", "Москва г"},
        {"ADDR_STREET_REG", "Вернадского пр-кт"},
        {"ADDR_HOUSE_REG", "29"},
        {"ADDR_FLAT_REG", "143"},
        {"MOBILE_PHONE", "+7 903 771-08-52"},
        {"MOBILE_OPERATOR", "Билайн"},
        {"EMAIL", "d.kuznetsov@example.ru"},
        {"NATIONALITY", "Российская Федерация"},
        {"NATIONALITY_COD", "643"},
        {"HR_DIVISION_ID", "6"},
        {"WORKNAME", "Университет"},
        {"WORKADDR", "г. Москва, Ломоносовский пр-кт, д. 27"},
        {"WORKPOST", "Доцент кафедры прикладной математики"},
        {"WORKPHONE", "+7 495 939-12-40"},
        {"A_TYPE_CARD", "Карта сотрудника"},
        {"CREATED_ON", "2023-02-13 09:05:00"}},
       Portrait({60, 60, 60}, {90, 90, 90}),
       Signature(2.9)},
      {{{"A_STATUS_CODE", "Проверена"},
        {"LASTNAME", "Ли"},
        {"FIRSTNAME", "Вэй"},
        {"A_TYPE_CODE", "Слушатель подготовительного отделения"},
        {"SEX", "Мужской"},
        {"BIRTHDAY", "2005-01-30 00:00:00"},
        {"BIRTHPLACE", "г. Харбин, КНР"},
        {"LATINNAME", "LI WEI"},
        {"A_DOC_CODE", "Паспорт иностранного гражданина"},
        {"DOC_NUM", "EA4419027"},
        {"DOC_WHEN", "2022-05-11 00:00:00"},
        {"DOC_WHO", "Министерство общественной безопасности КНР"},
        {"NATIONALITY", "Китайская Народная Республика"},
        {"NATIONALITY_COD", "156"},
        {"MIGRANT_CARD_NUMBER", "4622 0758319"},
        {"MIGRANT_CARD_SDATE", "2024-08-20 00:00:00"},
        {"MIGRANT_CARD_EDATE", "2025-08-19 00:00:00"},
        {"VOUCHER_COD", "ОБ"},
        {"VOUCHER_NAME", "Направление на обучение"},
        {"VOUCHER_SERIA", "НО"},
        {"VOUCHER_NUMBER", "2024-0381"},
        {"VOUCHER_SDATE", "2024-09-01 00:00:00"},
        {"VOUCHER_EDATE", "2025-06-30 00:00:00"},
        {"ADDR_IND_FACT", "119234"},
        {"ADDR_COUNTRY_FACT", "Россия"},
        {"ADDR_TOWN_FACT", "Москва г"},
        {"ADDR_STREET_FACT", "Ломоносовский пр-кт"},
        {"ADDR_HOUSE_FACT", "27"},
        {"ADDR_BUILDING_FACT", "6"},
        {"ADDR_FLAT_FACT", "301"},
        {"MOBILE_PHONE", "+7 977 402-66-90"},
        {"MOBILE_OPERATOR", "Т2"},
        {"A_TYPE_CARD", "Гостевая карта"},
        {"CREATED_ON", "2024-09-05 11:20:00"}},
       Portrait({30, 70, 110}, {20, 20, 25}),
       ""},
  };

  // The people fill different sets of columns, so a separate INSERT is built for each. ANKETA_ID
  // is left out, and the sequence set in CreateSchema gives the keys 1001 to 1004 on a fresh
  // database.
  for (const Person& person : people) {
    std::string columns, marks;
    std::vector<const std::string*> values;
    // One pass builds names, marks and value pointers together, so they stay in step; the order is
    // the map's alphabetical one. The pointers refer into person.values, which stays unchanged
    // until the row is stored.
    for (const auto& [name, value] : person.values) {
      columns += (columns.empty() ? "" : ", ") + ("\"" + name + "\"");
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(&value);
    }
    columns += ", \"PORTRAIT\", \"SIGNATURE\"";
    marks += ", ?, ?";
    Inserter insert(db, "INSERT INTO ANKETA_VIEW (" + columns + ") VALUES (" + marks + ")");
    int index = 1;
    for (const std::string* value : values) insert.Text(index++, *value);
    insert.Blob(index++, person.portrait);
    // Binding NULL instead of a zero-length blob keeps "no signature" distinct from an empty one.
    if (person.signature.empty())
      insert.Text(index++, "");
    else
      insert.Blob(index++, person.signature);
    insert.Step();
  }
}


// Questionnaires of the old card system, numbered below the sequence's start: enough of
// them that a search by a common surname fills a list. Made from fixed lists, the same
// every time; none has pictures and none shares a name with the four above.
constexpr int kArchiveQuestionnaires = 360;

// Every value is computed from the row number alone, with multipliers and remainders that spread
// the choices, so there is no randomness. Row 1, for instance, gets key 102, surname 1 + 7 % 19 =
// 8 in its female form, the birthday 1988-06-12 and group 24.
void FillArchiveQuestionnaires(sqlite3* db)
{
  struct Name {
    const char* male;
    const char* female;
  };
  static const Name surnames[] = {
      {"Петров", "Петрова"},     {"Соколов", "Соколова"},   {"Попов", "Попова"},       {"Васильев", "Васильева"},
      {"Морозов", "Морозова"},   {"Новиков", "Новикова"},   {"Волков", "Волкова"},     {"Фёдоров", "Фёдорова"},
      {"Михайлов", "Михайлова"}, {"Лебедев", "Лебедева"},   {"Козлов", "Козлова"},     {"Егоров", "Егорова"},
      {"Павлов", "Павлова"},     {"Орлов", "Орлова"},       {"Зайцев", "Зайцева"},     {"Никитин", "Никитина"},
      {"Белов", "Белова"},       {"Медведев", "Медведева"}, {"Антонов", "Антонова"},   {"Тарасов", "Тарасова"},
  };
  static const char* const maleNames[] = {"Алексей", "Андрей", "Артём",  "Владимир", "Евгений", "Иван",
                                          "Максим",  "Михаил", "Николай", "Сергей",  "Кирилл",  "Олег"};
  static const char* const femaleNames[] = {"Екатерина", "Елена",  "Мария",   "Ольга", "Татьяна",  "Юлия",
                                            "Ксения",    "Дарья",  "Наталья", "Ирина", "Светлана", "Алина"};
  static const Name patronymics[] = {
      {"Алексеевич", "Алексеевна"}, {"Андреевич", "Андреевна"}, {"Владимирович", "Владимировна"},
      {"Иванович", "Ивановна"},     {"Николаевич", "Николаевна"}, {"Сергеевич", "Сергеевна"},
      {"Михайлович", "Михайловна"}, {"Олегович", "Олеговна"},
  };
  static const char* const statuses[] = {"Новая", "Проверена", "Передана в банк", "Карта выпущена", "Карта выдана",
                                         "Отклонена"};
  // Keys of groups in TDICTIONARY, the lowest level of the ST_GROUP trees.
  static const char* const groups[] = {"23", "24", "25", "32"};
  // The 360 rows take the keys 101 to 460. They have to stay below 1001, where the generated keys
  // begin; explicit keys lower than the sequence value do not move it.
  constexpr int kFirstKey = 101;

  Inserter insert(db, "INSERT INTO ANKETA_VIEW (\"ANKETA_ID\", \"LASTNAME\", \"FIRSTNAME\", \"MIDNAME\", \"SEX\", "
                      "\"BIRTHDAY\", \"A_STATUS_CODE\", \"A_TYPE_CODE\", \"A_DOC_CODE\", \"DOC_SERIYA\", "
                      "\"DOC_NUM\", \"ST_GROUP_ID\", \"NATIONALITY\", \"CREATED_ON\") "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The zero padding is required by the date check: month 6 has to be written as "06". Meant for 0
  // to 99.
  auto twoDigits = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  for (int i = 0; i < kArchiveQuestionnaires; ++i) {
    const bool female = i % 2 == 1;
    // Every fifth is a Petrov or a Petrova: the common surname of the demo.
    const Name& surname = i % 5 == 0 ? surnames[0] : surnames[1 + (i * 7) % 19];
    const Name& patronymic = patronymics[(i * 3) % 8];
    // Years run from 1975 to 2005. Days stop at 28, so each date exists in every month, February
    // included.
    const std::string birthday = std::to_string(1975 + (i * 13) % 31) + "-" + twoDigits(1 + (i * 5) % 12) + "-" +
                                 twoDigits(1 + (i * 11) % 28) + " 00:00:00";
    const std::string created = "2019-" + twoDigits(1 + i % 12) + "-" + twoDigits(1 + (i * 3) % 28) + " 10:00:00";
    insert.Row({std::to_string(kFirstKey + i), female ? surname.female : surname.male,
                female ? femaleNames[(i / 2) % 12] : maleNames[(i / 2 + i / 24) % 12],
                female ? patronymic.female : patronymic.male, female ? "Женский" : "Мужской", birthday,
                statuses[(i / 3) % 6], "Студент", "Паспорт гражданина Российской Федерации",
                std::to_string(4500 + (i * 37) % 500), std::to_string(100000 + (i * 7919) % 900000),
                groups[i % 4], "Российская Федерация", created});
  }
}
}  // namespace

// Meant for an empty database: the statements have no IF NOT EXISTS, so a second run throws at the
// first table. Without a transaction opened by the caller, each statement that succeeded before a
// failure stays in effect.
void CreateSchema(sqlite3* db, std::string_view schema)
{
  Exec(db, "CREATE TABLE emu_meta (key TEXT PRIMARY KEY, value TEXT)");
  // NOCASE on the primary key makes names that differ only in ASCII case count as the same
  // account.
  Exec(db, "CREATE TABLE emu_accounts (name TEXT PRIMARY KEY COLLATE NOCASE, password_hash TEXT NOT NULL, "
           "changed_on TEXT NOT NULL)");
  for (const TableSpec* table : {&kDictionary, &kTreeDictionary, &kProductDictionary, &kQuestionnaire})
    CreateTable(db, *table, schema);
  Exec(db, "CREATE VIEW DICTIONARY_VIEW AS SELECT DICTIONARY_ID, GROUP_NAME, FIELD_NAME, COMMENTT FROM DICTIONARY");
  Exec(db, "CREATE VIEW TDICTIONARY_VIEW AS SELECT TDICTIONARY_ID, PARENT_ID, PROJECT, GROUP_NAME, FIELD_NAME "
           "FROM TDICTIONARY");
  // Oracle's one-row table, so that statements of the form SELECT ... FROM DUAL find it.
  Exec(db, "CREATE VIEW DUAL AS SELECT 'X' AS DUMMY");
  // Questionnaire keys come from a sequence that starts above the numbers of the old card system.
  Exec(db, "INSERT INTO sqlite_sequence (name, seq) VALUES ('ANKETA_VIEW', 1000)");
  // The schema name is stored in the same upper case that the trigger messages use. This
  // created_on is in UTC, unlike the local time of the questionnaires' CREATED_ON default.
  Exec(db, "INSERT INTO emu_meta (key, value) VALUES ('format', '1'), ('schema', '" + UpperAscii(schema) +
               "'), ('created_on', datetime('now'))");
}

// Expects the tables from CreateSchema to be still empty: the tree rows and the archive
// questionnaires have fixed keys, so a second run would fail on a duplicate key.
void FillDemoData(sqlite3* db)
{
  FillDictionary(db);
  FillTreeDictionary(db);
  FillProductDictionary(db);
  FillQuestionnaires(db);
  FillArchiveQuestionnaires(db);
}

// The 4 stands for the people written out in FillQuestionnaires and has to change with that list;
// together with the archive the total is 364.
int DemoQuestionnaireCount() { return 4 + kArchiveQuestionnaires; }

// All column names in table order, with the key and the picture columns included. The list is
// built on the first call, which C++ guarantees to happen once even with several threads, and the
// reference stays valid until the program ends.
const std::vector<std::string>& QuestionnaireColumns()
{
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> names;
    for (const ColumnSpec& c : kQuestionnaire.columns) names.emplace_back(c.name);
    return names;
  }();
  return columns;
}

// The subset of QuestionnaireColumns declared as dates, in the same relative order, beginning with
// CREATED_ON, DOC_WHEN and BIRTHDAY. It is built and kept in the same way.
const std::vector<std::string>& QuestionnaireDateColumns()
{
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> names;
    for (const ColumnSpec& c : kQuestionnaire.columns)
      if (c.type == Type::Date) names.emplace_back(c.name);
    return names;
  }();
  return columns;
}

}  // namespace orawsv
