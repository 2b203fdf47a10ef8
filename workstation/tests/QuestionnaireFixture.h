#pragma once
// What the questionnaire tests share: folders of their own (the program folder holds the
// form descriptions), a private local database with the dictionaries and a one-row
// record, and a frame built from a form text, with texts ten pixels a character wide.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../Common/tests/StoreTestSupport.h"
#include "DataSource.h"
#include "Dialogs.h"
#include "Forms.h"
#include "SQLiteConnection.h"
#include "SQLiteQuery.h"
#include "SysUtils.h"
#include "classXmlFormDesigner.h"
#include "frameEditFormDesigner.h"

// Widths the tests can count: ten pixels for every character.
inline int TenPerCharacter(const std::string& text) { return 10 * int(QString::fromStdString(text).size()); }

// A text as an SQL literal.
inline std::string Quoted(const std::string& text) { return "'" + StringReplace(text, "'", "''", rfReplaceAll) + "'"; }

// The demo dictionaries as the login dialog's tables hold them.
inline void FillDictionaries(TSQLiteConnection& db)
{
    db.ExecuteDirect("DROP TABLE IF EXISTS tmp_dictionary; DROP TABLE IF EXISTS tmp_tdictionary;"
                     "DROP TABLE IF EXISTS tmp_pdictionary;"
                     "CREATE TABLE tmp_dictionary (DICTIONARY_ID, GROUP_NAME, FIELD_NAME, COMMENTT);"
                     "CREATE TABLE tmp_tdictionary (LEVEL, TDICTIONARY_ID, PARENT_ID, PROJECT, GROUP_NAME, FIELD_NAME);"
                     "CREATE TABLE tmp_pdictionary (PDICT_ID, PDICT_TYPE, FIELD_NAME, COMMENTT)");
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"SEX", "Мужской"}, {"SEX", "Женский"},
        {"A_DOC_CODE", "Паспорт гражданина Российской Федерации"}, {"A_DOC_CODE", "Вид на жительство"},
        {"FAMILY_STATUS", "Не состоит в браке"}, {"FAMILY_STATUS", "Состоит в браке"},
        {"A_STATUS_CODE", "Новая"}, {"A_STATUS_CODE", "Проверена"}, {"A_STATUS_CODE", "Передана в банк"},
        {"A_TYPE_CODE", "Студент"}, {"A_TYPE_CODE", "Преподаватель"},
        {"MOBILE_OPERATOR", "МТС"}, {"MOBILE_OPERATOR", "Билайн"},
        {"NATIONALITY", "Российская Федерация"}, {"NATIONALITY", "Китайская Народная Республика"},
        {"A_STUDY_FORM", "Очная"}, {"A_STUDY_FORM", "Заочная"},
        {"A_SPECIALITY_TYPE", "Бакалавриат"}, {"A_SPECIALITY_TYPE", "Магистратура"},
        {"A_TYPE_CARD", "Карта студента"}, {"A_TYPE_CARD", "Карта сотрудника"},
    };
    int id = 1;
    for (const auto& [group, name] : rows)
        db.ExecuteDirect("INSERT INTO tmp_dictionary VALUES (" + IntToStr(id++) + ", " + Quoted(group) + ", " +
                         Quoted(name) + ", NULL)");
    db.ExecuteDirect("INSERT INTO tmp_tdictionary VALUES (1, 20, NULL, 'КОНТИНГЕНТ', 'ST_GROUP', 'Математический факультет'),"
                     "(2, 23, 20, 'КОНТИНГЕНТ', 'ST_GROUP', 'МТ-101'), (1, 6, NULL, 'КАДРЫ', 'HR_DIVISION', "
                     "'Кафедра прикладной математики')");
    db.ExecuteDirect("INSERT INTO tmp_pdictionary VALUES (1, 'ISIC_PRODUCT_CODE', 'ISIC', 'Удостоверение студента'),"
                     "(2, 'ISIC_PRODUCT_CODE', 'ITIC', 'Удостоверение преподавателя')");
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xdg = std::make_unique<TEnvironmentGuard>("XDG_CONFIG_HOME", (root / "config").c_str());
        program = root / "program/";
        std::filesystem::create_directories(program);
        std::filesystem::create_directories(root / "config/pelorin");
        SetExecutablePath(program + "pelorin");
        TXmlFormDesigner::TextWidthForTests = TenPerCharacter;
        FillDictionaries(db);
        dictionary = Query("SELECT * FROM tmp_dictionary");
        dictionary->Open();
    }
    void TearDown() override
    {
        window.reset();
        TXmlFormDesigner::TextWidthForTests = nullptr;
        SetExecutablePath("");
    }

    std::unique_ptr<TSQLiteQuery> Query(const std::string& sql)
    {
        auto q = std::make_unique<TSQLiteQuery>(nullptr);
        q->SetConnection(&db);
        q->SetCachedResultSet(true);
        q->SetCommandText(sql);
        return q;
    }

    // A form description in the program folder; answers its path.
    std::string WriteForm(const std::string& name, const std::string& text)
    {
        const std::string path = program + name;
        WriteWholeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + text);
        return path;
    }

    // The record: a one-row table of these fields and values (null for "<null>").
    void MakeRecord(const std::vector<std::pair<std::string, std::string>>& fields)
    {
        std::string columns, values;
        for (const auto& [name, value] : fields) {
            columns += (columns.empty() ? "" : ", ") + name;
            values += (values.empty() ? "" : ", ") + (value == "<null>" ? std::string("NULL") : Quoted(value));
        }
        db.ExecuteDirect("DROP TABLE IF EXISTS tmp_rec; CREATE TABLE tmp_rec (" + columns + ");"
                         "INSERT INTO tmp_rec VALUES (" + values + ")");
        record = Query("SELECT * FROM tmp_rec");
    }

    // A frame of its own, in a window that is never shown, with its record and dictionaries.
    TfrEditFormDesigner* MakeFrame(int width = 800, int height = 600)
    {
        window.reset();
        window = std::make_unique<TForm>(Application);
        window->SetBounds(0, 0, width, height);
        frame = new TfrEditFormDesigner(window.get());
        frame->SetParent(window.get());
        frame->SetBounds(0, 0, width, height);
        frame->dsLookup->SetDataSet(dictionary.get());
        if (record) {
            frame->dsFrame->SetDataSet(record.get());
            frame->EditRecord();
        }
        return frame;
    }

    // The frame built from a form text (the root element with its children).
    TfrEditFormDesigner* Build(const std::string& text, int width = 800)
    {
        MakeFrame(width);
        frame->LoadForm(WriteForm("form.xml", text));
        return frame;
    }

    template <class T> T* Control(const std::string& name) const { return dynamic_cast<T*>(frame->FindControl(name)); }

    TTestFolder root;
    std::unique_ptr<TEnvironmentGuard> xdg;
    std::string program;
    TRecordingMessageBoxes boxes;
    TSQLiteConnection db{nullptr};
    std::unique_ptr<TSQLiteQuery> dictionary;
    std::unique_ptr<TSQLiteQuery> record;
    std::unique_ptr<TForm> window;
    TfrEditFormDesigner* frame = nullptr;
};
