// Shows the program's windows one by one on a real display and saves a
// screenshot of each, for a person to look at: scripts/screenshots.sh runs it under Xvfb.
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSize>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <string>

#include "ActnList.h"
#include "CHILDWIN.h"
#include "DataLorSQLite.h"
#include "DataSet.h"
#include "FormKladr.h"
#include "FormOpenDialog.h"
#include "FormSettings.h"
#include "FormSplashOpenOffice.h"
#include "FormSplashWord.h"
#include "FormWaitCameraAction.h"
#include "Forms.h"
#include "Pelorin.h"
#include "SysUtils.h"
#include "SQLiteConnection.h"
#include "classFormFiles.h"
#include "SQLiteQuery.h"
#include "about2.h"
#include "frameEditFormDesigner.h"
#include "main.h"

namespace {
void Settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

void Shoot(TForm* form, const std::string& file)
{
    form->Show();
    form->Repaint();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    QWidget* w = form->Widget();
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, w->x(), w->y(), w->frameGeometry().width(),
                                                               w->frameGeometry().height());
    shot.save(QString::fromStdString(file));
    std::printf("%s\n", file.c_str());
    form->Hide();
}
}

// The dictionaries and one saved questionnaire, as the login and an open leave them locally.
void FillDemoTables(TSQLiteConnection& db)
{
    db.ExecuteDirect("CREATE TABLE tmp_dictionary (DICTIONARY_ID, GROUP_NAME, FIELD_NAME, COMMENTT);"
                     "CREATE TABLE tmp_tdictionary (LEVEL, TDICTIONARY_ID, PARENT_ID, PROJECT, GROUP_NAME, FIELD_NAME);"
                     "CREATE TABLE tmp_pdictionary (PDICT_ID, PDICT_TYPE, FIELD_NAME, COMMENTT)");
    const char* rows[][2] = {
        {"SEX", "Мужской"}, {"SEX", "Женский"}, {"A_DOC_CODE", "Паспорт гражданина Российской Федерации"},
        {"A_DOC_CODE", "Паспорт иностранного гражданина"}, {"FAMILY_STATUS", "Не состоит в браке"},
        {"FAMILY_STATUS", "Состоит в браке"}, {"FAMILY_STATUS", "Разведён (разведена)"}, {"A_STATUS_CODE", "Новая"}, {"A_STATUS_CODE", "Проверена"},
        {"A_TYPE_CODE", "Студент"}, {"A_TYPE_CODE", "Преподаватель"}, {"MOBILE_OPERATOR", "МТС"},
        {"MOBILE_OPERATOR", "Билайн"}, {"NATIONALITY", "Российская Федерация"},
        {"NATIONALITY", "Китайская Народная Республика"}, {"A_STUDY_FORM", "Очная"}, {"A_STUDY_FORM", "Заочная"},
        {"A_SPECIALITY_TYPE", "Бакалавриат"}, {"A_SPECIALITY_TYPE", "Магистратура"},
        {"A_TYPE_CARD", "Карта студента"}, {"A_TYPE_CARD", "Карта сотрудника"},
    };
    int id = 1;
    for (const auto& r : rows)
        db.ExecuteDirect("INSERT INTO tmp_dictionary VALUES (" + std::to_string(id++) + ", '" + r[0] + "', '" + r[1] +
                         "', NULL)");
    db.ExecuteDirect("INSERT INTO tmp_tdictionary VALUES (1, 20, NULL, 'КОНТИНГЕНТ', 'ST_GROUP', 'Математический "
                     "факультет'), (2, 23, 20, 'КОНТИНГЕНТ', 'ST_GROUP', 'МТ-101'), (1, 6, NULL, 'КАДРЫ', "
                     "'HR_DIVISION', 'Кафедра прикладной математики')");
    db.ExecuteDirect("INSERT INTO tmp_pdictionary VALUES (1, 'ISIC_PRODUCT_CODE', 'ISIC', 'Международное "
                     "удостоверение студента'), (2, 'ISIC_PRODUCT_CODE', 'ITIC', 'Международное удостоверение "
                     "преподавателя')");
    db.ExecuteDirect("CREATE TABLE tmp_new_record (" + AnketaColumns + "); INSERT INTO tmp_new_record DEFAULT VALUES;"
                     "CREATE TABLE tmp_form_id1001 (" + AnketaColumns + ");"
                     "INSERT INTO tmp_form_id1001 (ANKETA_ID, A_STATUS_CODE, LASTNAME, FIRSTNAME, MIDNAME, "
                     "A_TYPE_CODE, SEX, BIRTHDAY, BIRTHPLACE, LATINNAME, FAMILY_STATUS, NATIONALITY, NATIONALITY_COD,"
                     "A_DOC_CODE, DOC_SERIYA, DOC_NUM, DOC_WHEN, DOC_WHO, DOC_CODWHO, SNILS, INN, ADDR_IND_REG, "
                     "ADDR_COUNTRY_REG, ADDR_REGION_REG, ADDR_TOWN_REG, ADDR_STREET_REG, ADDR_HOUSE_REG, "
                     "ADDR_FLAT_REG, ADDRESS_REG, MOBILE_PHONE, MOBILE_OPERATOR, EMAIL, ST_GROUP_ID, STUDBILET_NUM,"
                     "A_SPECIALITY, A_SPECIALITY_TYPE, A_STUDY_FORM, ENROLMENT_DATE, A_TYPE_CARD, CODEWORD, "
                     "CREATED_ON) VALUES (1001, 'Новая', 'Иванов', 'Пётр', 'Сергеевич', 'Студент', 'Мужской', "
                     "'14.03.2004', 'г. Тула', 'IVANOV PETR', 'Не состоит в браке', 'Российская Федерация', '643', "
                     "'Паспорт гражданина Российской Федерации', '7018', '628341', '02.04.2018', "
                     "'УМВД России по Тульской области', '710-003', '112-233-445 95', '710405678912', '300041', "
                     "'Россия', 'Тульская обл', 'Тула г', 'Ленина пр-кт', '84', '17', "
                     "'643,,300041,Тульская,обл,,,Тула,г,,,Ленина,пр-кт,84,дом,,корп,17,кв', '+7 916 555-12-34', "
                     "'МТС', 'p.ivanov@student.example.ru', '23', '22-0417', "
                     "'01.03.02 Прикладная математика и информатика', 'Бакалавриат', 'Очная', '01.09.2022', "
                     "'Карта студента', 'Тула', '26.08.2024')");
}

// A questionnaire window over a local record, and a screenshot of every page of it.
// A window size of 0 x 0 leaves the questionnaire window at the size it opens with.
void ShootQuestionnaire(TApplication& app, TSQLiteConnection& db, TSQLiteQuery& dictionary, const std::string& title,
                        const std::string& table, const std::string& file, QSize size = QSize(960, 700))
{
    auto* record = new TSQLiteQuery(&app);
    record->SetConnection(&db);
    record->SetCachedResultSet(true);
    record->SetCommandText("SELECT * FROM " + table);
    record->SetTableName(table);
    auto* child = new TMDIChild(&app);
    child->SetCaption(title);
    child->Anketa->dsFrame->SetDataSet(record);
    child->Anketa->dsLookup->SetDataSet(&dictionary);
    if (table == "tmp_new_record")
        child->Anketa->AppendRecord();
    else
        child->Anketa->EditRecord();
    child->Anketa->LoadForm(ProgramFolder() + "anketa.xml");
    if (!size.isEmpty())
        child->Widget()->parentWidget()->resize(size);
    TPageControl* pages = child->Anketa->pcPages;
    for (int i = 0; i < pages->PageCount(); ++i) {
        pages->SetActivePageIndex(i);
        Settle();
        Shoot(MainForm, file + "-" + std::to_string(i + 1) + ".png");
        MainForm->Show();
    }
    delete child;
}

void ShootQuestionnaires(TApplication& app, const std::string& dir)
{
    app.CreateForm(MainForm);
    MainForm->SetBounds(0, 0, 1000, 800);
    MainForm->Show();
    // Owned by the application, as the local-database module's are.
    auto* db = new TSQLiteConnection(&app);
    FillDemoTables(*db);
    auto* dictionary = new TSQLiteQuery(&app);
    dictionary->SetConnection(db);
    dictionary->SetCachedResultSet(true);
    dictionary->SetCommandText("SELECT * FROM tmp_dictionary");
    dictionary->Open();
    ShootQuestionnaire(app, *db, *dictionary, NewQuestionnaireTitle, "tmp_new_record", dir + "/questionnaire-new");
    ShootQuestionnaire(app, *db, *dictionary, "Иванов Пётр Сергеевич (ID:1001)", "tmp_form_id1001",
                       dir + "/questionnaire-saved");
    // At the size it opens with, and in a main window smaller than the questionnaire.
    ShootQuestionnaire(app, *db, *dictionary, "Иванов Пётр Сергеевич (ID:1001)", "tmp_form_id1001",
                       dir + "/questionnaire-default", QSize());
    MainForm->SetBounds(0, 0, 800, 600);
    ShootQuestionnaire(app, *db, *dictionary, NewQuestionnaireTitle, "tmp_new_record", dir + "/questionnaire-small",
                       QSize());
}

// The search dialog with a result, as a search by surname leaves it.
void ShootOpenDialog(TApplication& app, const std::string& dir)
{
    dmLorSQLite = new TdmLorSQLite(&app);
    TSQLiteConnection& db = *dmLorSQLite->Connection();
    FillDemoTables(db);
    auto* dictionary = new TSQLiteQuery(&app);
    dictionary->SetConnection(&db);
    dictionary->SetCachedResultSet(true);
    dictionary->SetCommandText("SELECT * FROM tmp_dictionary");
    dictionary->Open();
    db.ExecuteDirect("CREATE TEMP TABLE tmp_open_dialog (anketa_id, lastname, firstname, midname, BIRTHDAY, DOC_NUM, "
                     "A_STATUS_CODE, ST_GROUP)");
    const char* const names[][3] = {{"Петров", "Алексей", "Алексеевич"}, {"Петрова", "Мария", "Ивановна"},
                                    {"Петров", "Иван", "Михайлович"},    {"Петрова", "Ольга", "Сергеевна"},
                                    {"Петров", "Кирилл", "Николаевич"},  {"Петрова", "Юлия", "Андреевна"}};
    for (int i = 0; i < 18; ++i) {
        const auto& n = names[i % 6];
        db.ExecuteDirect("INSERT INTO tmp_open_dialog VALUES (" + std::to_string(101 + 5 * i) + ", '" + n[0] + "', '" +
                         n[1] + "', '" + n[2] + "', '1" + std::to_string(0 + i % 10) + ".0" + std::to_string(1 + i % 9) +
                         ".19" + std::to_string(80 + i) + "', '" + std::to_string(100000 + 7919 * i) +
                         "', 'Проверена', 'МТ-10" + std::to_string(1 + i % 2) + "')");
    }
    auto* dialog = new TfmOpenDialog(&app);
    dialog->Find->dsLookup->SetDataSet(dictionary);
    dialog->Show();
    static_cast<TEdit*>(dialog->Find->FindControl("LASTNAME"))->SetText("петров");
    dmLorSQLite->BindDataSource(dialog->dsTable, "tmp_open_dialog");
    dialog->dsTable->DataSet()->Open();
    dialog->dbTable->SetFocus();
    UpdateAllActions();
    Shoot(dialog, dir + "/open-dialog.png");
}

int main(int argc, char** argv)
{
    std::string dir = argc > 1 ? argv[1] : ".";
    TApplication app(argc, argv);
    CreateProcessGlobals();
    app.Initialize();

    TAboutBox about(&app);
    Shoot(&about, dir + "/about.png");

    TfmSettings settings(&app);
    Shoot(&settings, dir + "/settings.png");

    TfmWaitCameraAction camera(&app);
    camera.lbText->SetCaption("Открываем соединение с камерой. Это займет не более 5 секунд.");
    Shoot(&camera, dir + "/wait-camera.png");

    TfmSplashWord word(&app);
    word.lbText->SetCaption("Формируется документ. Ждите...");
    word.SetProgressText("Заполнено полей: 12 из 40");
    Shoot(&word, dir + "/wait-word.png");

    TfmSplashOO oo(&app);
    oo.lbText->SetCaption("Формируется документ. Ждите...");
    oo.SetProgressText("Заполнено полей: 12 из 40");
    Shoot(&oo, dir + "/wait-openoffice.png");

    // The address dialog over the demo classifier that the build puts into bin/kladr.
    SetExecutablePath(ExtractFilePath(ExecutablePath()) + "../bin/pelorin-shots");
    TfmKladr kladr(&app);
    kladr.AddressRecord = "643,,125009,Москва,г,,,Москва,г,,,Тверская,ул,7,дом,2,корп,12,кв";
    kladr.Show();
    kladr.leStreet->SetFocus();
    kladr.leRegionEnter(kladr.leStreet);
    Shoot(&kladr, dir + "/kladr.png");
    kladr.Hide();

    ShootOpenDialog(app, dir);

    ShootQuestionnaires(app, dir);
    return 0;
}
