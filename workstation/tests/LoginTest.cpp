/*
 * Runs the start of the program from the login dialog on, with real windows, simulated key presses
 * and a local server in place of the real one. The fixture creates the global objects in SetUp,
 * UseServer points the settings at the test's server, and TypeAndConfirm starts the login. The
 * answers arrive through the event loop, so the tests wait with RunUntil before they look at the
 * windows and the recorded boxes. A good login loads three dictionaries and shows the main window;
 * a refused or failed one has to leave the dialog ready for another try.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <chrono>
#include <thread>

#include "../../data/tests/ServerFixture.h"
#include "WorkstationGlobals.h"
#include "DataSet.h"
#include "DataSource.h"
#include "FormSettings.h"
#include "FormUserLogin.h"
#include "ThreadHttp.h"
#include "classApplicationStore.h"
#include "classLogger.h"
#include "main.h"

namespace {

// The windows of a start: the main window, the settings, both data modules and the login.
struct Login : ::testing::Test {
    // The folder and the boxes are members, so they outlive the windows freed in TearDown. They
    // also stay the same when a test calls TearDown and SetUp itself.
    TTempFolder folder;
    TRecordingMessageBoxes boxes;

    void SetUp() override
    {
        // The store comes first because the logger is given it, and both exist before the windows
        // are made.
        ApplicationStore = new TApplicationStore(folder.File("pelorin.ini"), "");
        Logger = new TLogger(ApplicationStore);
        CreateHttpThreadLock();
        // The lambda keeps a pointer to this fixture, so it may be called only while the fixture
        // lives. It brings the copies of the requests into the test's folder, where a test can
        // read find_request.xml.
        SetRequestCopyFolderSource([this] { return folder.Path(); });
        SetServerSettingsSource(ServerSettingsOfTheDialog);
        TdmOraSoap::IsApplicationActive = [] { return true; };
        MainForm = new TMainForm(nullptr);
        fmSettings = new TfmSettings(nullptr);
        dmOraSoap = new TdmOraSoap(nullptr);
        dmLorSQLite = new TdmLorSQLite(nullptr);
        fmUserLogin = new TfmUserLogin(nullptr);
    }
    void TearDown() override
    {
        // Frees what SetUp has created. A test that calls this in the middle has to call SetUp
        // before it touches a window again.
        FreeWorkstationGlobals(true);
    }
    // Writes into the edits of the settings window, from which the server settings are taken, so
    // it has to follow SetUp and come before the login is sent.
    void UseServer(int port, const std::string& schema = "kvadu")
    {
        fmSettings->leIp->SetText("127.0.0.1");
        fmSettings->lePort->SetText(std::to_string(port));
        fmSettings->leSchema->SetText(schema);
    }
    // Types as the operator: name, Tab, password, Enter.
    void TypeAndConfirm(const std::string& name, const std::string& password)
    {
        // The window is made active first, because focus is given properly only inside the active
        // window.
        QApplication::setActiveWindow(fmUserLogin->Widget());
        fmUserLogin->edName->SetFocus();
        QTest::keyClicks(fmUserLogin->edName->Widget(), QString::fromStdString(name));
        QTest::keyClick(fmUserLogin->edName->Widget(), Qt::Key_Tab);
        QTest::keyClicks(fmUserLogin->edPassword->Widget(), QString::fromStdString(password));
        QTest::keyClick(fmUserLogin->edPassword->Widget(), Qt::Key_Return);
    }
    bool Idle()
    {
        // Refreshes the actions as well, so that a test can check Enabled right after waiting for
        // the load to end.
        UpdateAllActions();
        return fmUserLogin->RunningLoad == nullptr;
    }
    // Puts the recorded boxes into the message of a failed check, where they usually tell why the
    // login did not get through.
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> c;
        for (const auto& b : boxes.Boxes)
            c.push_back(b.caption + ": " + b.text);
        return c;
    }
};

} // namespace

TEST_F(Login, AGoodLoginLoadsTheThreeDictionariesAndShowsTheMainWindow)
{
    TEmulator emulator;
    UseServer(emulator.Port());
    EXPECT_TRUE(fmUserLogin->Visible());
    EXPECT_EQ(fmUserLogin->edName->Text(), "");
    TypeAndConfirm("demo", "demo");
    // The main window appears only after the last dictionary, so this one condition covers the
    // whole chain of loads.
    ASSERT_TRUE(RunUntil([] { return MainForm->Visible(); })) << ::testing::PrintToString(Captions());
    EXPECT_FALSE(fmUserLogin->Visible());
    EXPECT_EQ(fmSettings->UserName, "demo");
    EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Captions());
    // Each of the three sources must have been given a data set, and an open one, since the server
    // returns rows for all three.
    for (TDataSource* ds : {fmUserLogin->dsLookup, fmUserLogin->dsTreeLookup, fmUserLogin->dsProductLookup}) {
        ASSERT_NE(ds->DataSet(), nullptr) << ds->Name();
        EXPECT_TRUE(ds->DataSet()->Active()) << ds->Name();
    }
    EXPECT_FALSE(TableRows("tmp_dictionary").empty());
    EXPECT_EQ(TableColumns("tmp_tdictionary"), "LEVEL|TDICTIONARY_ID|PARENT_ID|PROJECT|GROUP_NAME|FIELD_NAME");
    // The last request sent is the product dictionary's.
    EXPECT_NE(folder.Read("find_request.xml").find("pdict WHERE pdict_type='ISIC_PRODUCT_CODE'"), std::string::npos);
    EXPECT_EQ(fmUserLogin->StatusBar->PanelText(0), "");
    // The progress has to be back at zero, or the status bar would go on showing a bar after the
    // load.
    EXPECT_EQ(dmOraSoap->Progress, 0);
}

TEST_F(Login, AWrongPasswordKeepsTheDialogUsable)
{
    TEmulator emulator;
    UseServer(emulator.Port());
    TypeAndConfirm("demo", "wrong");
    // Waits for the message and for the end of the load. Idle is asked only once there is a box,
    // and it also brings the actions up to date for the checks below.
    ASSERT_TRUE(RunUntil([&] { return !boxes.Boxes.empty() && Idle(); }));
    EXPECT_TRUE(fmUserLogin->Visible());
    EXPECT_FALSE(MainForm->Visible());
    EXPECT_EQ(fmUserLogin->edName->Text(), "demo");
    EXPECT_NE(boxes.Boxes.front().text.find("В доступе отказано."), std::string::npos) << ::testing::PrintToString(Captions());
    EXPECT_TRUE(fmUserLogin->aOk->Enabled());
    EXPECT_TRUE(fmUserLogin->aSetting->Enabled());
}

TEST_F(Login, FailuresOnTheWayAreReportedAndLeaveTheDialogUsable)
{
    struct Case {
        const char* what;
        // Chooses the reply from the text of the request, so a case can let the first steps pass
        // and fail at a later one.
        std::function<TCannedServer::TReply(const std::string& request)> answer;
        bool loggedIn;
        std::string seen; // a fragment of the first box, empty when none is expected
    } cases[] = {
        {"a fault while the language is asked",
         [](const std::string&) { return TCannedServer::TReply{500, FaultAnswer({{"ORA-00942", "table or view does not exist"}})}; },
         false, "Cервер ORACLE сообщил об ошибке:"},
        {"an empty first dictionary",
         [](const std::string& r) {
             // The question about the language is recognised by SYS_CONTEXT and answered properly;
             // any other request gets an answer without rows.
             if (r.find("SYS_CONTEXT") != std::string::npos)
                 return TCannedServer::TReply{200, RowsAnswer("<ROW><CODEPAGE>AMERICAN_AMERICA.AL32UTF8</CODEPAGE></ROW>")};
             return TCannedServer::TReply{200, RowsAnswer("")};
         },
         true, ""},
        {"a transfer failure in the middle of the chain",
         [](const std::string& r) {
             if (r.find("SYS_CONTEXT") != std::string::npos)
                 return TCannedServer::TReply{200, RowsAnswer("<ROW><CODEPAGE>AMERICAN_AMERICA.AL32UTF8</CODEPAGE></ROW>")};
             // The first dictionary gets a row and loads, and the second is refused with 404, so
             // the failure comes when part of the chain is already done.
             if (r.find("tdictionary_view") != std::string::npos)
                 return TCannedServer::TReply{404, "gone", "text/xml"};
             return TCannedServer::TReply{200, RowsAnswer("<ROW><DICTIONARY_ID>1</DICTIONARY_ID><FIELD_NAME>x</FIELD_NAME></ROW>")};
         },
         false, "(404)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework prepares the fixture once for the whole test, so each case rebuilds the
        // windows itself.
        TearDown();
        SetUp();
        // The boxes are not rebuilt with the windows. Without this, the first box of an earlier
        // case would be taken for the answer to this one.
        boxes.Boxes.clear();
        TCannedServer server;
        server.SetReplyFor([&](const TLoopbackServer::TRequest& request) { return c.answer(request.body); });
        UseServer(server.Port());
        TypeAndConfirm("demo", "demo");
        if (c.loggedIn) {
            ASSERT_TRUE(RunUntil([] { return MainForm->Visible(); })) << ::testing::PrintToString(Captions());
            EXPECT_FALSE(fmUserLogin->dsLookup->DataSet()->Active()); // no rows: left closed
        } else {
            ASSERT_TRUE(RunUntil([&] { return !boxes.Boxes.empty() && Idle(); }));
            EXPECT_NE(boxes.Boxes.front().text.find(c.seen), std::string::npos) << ::testing::PrintToString(Captions());
            EXPECT_TRUE(fmUserLogin->Visible());
            EXPECT_TRUE(fmUserLogin->aOk->Enabled());
            EXPECT_TRUE(fmUserLogin->aCancel->Enabled());
        }
    }
}

TEST_F(Login, OkNeedsBothTexts)
{
    fmUserLogin->edName->SetText("demo");
    // Enabled changes only when the actions are updated, so setting a text is not enough before
    // the check.
    UpdateAllActions();
    EXPECT_FALSE(fmUserLogin->aOk->Enabled());
    fmUserLogin->edPassword->SetText("x");
    UpdateAllActions();
    EXPECT_TRUE(fmUserLogin->aOk->Enabled());
}

// Closes the login while a dictionary is still on its way and expects the program to end by itself
// with code 0.
TEST_F(Login, ClosingTheDialogWhileALoadRunsEndsTheProgramCleanly)
{
    // Ending the application cannot be undone: the check runs in a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In this style the child process runs the test from its start, with windows of its own. It
    // exits with 0 only if a load was running and the main window closed with the login; a crash
    // while the windows are freed gives another status and fails the test too.
    EXPECT_EXIT(
        {
            TCannedServer server;
            server.SetReplyFor([](const TLoopbackServer::TRequest& r) {
                // The language is answered at once and only the dictionaries are delayed by 1500
                // ms, which leaves a request open while the windows are closed and freed.
                if (r.body.find("SYS_CONTEXT") != std::string::npos)
                    return TCannedServer::TReply{200, RowsAnswer("<ROW><CODEPAGE>AMERICAN_AMERICA.AL32UTF8</CODEPAGE></ROW>")};
                // A dictionary takes its time.
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                return TCannedServer::TReply{200, RowsAnswer("<ROW><DICTIONARY_ID>1</DICTIONARY_ID></ROW>")};
            });
            UseServer(server.Port());
            TypeAndConfirm("demo", "demo");
            bool running = fmUserLogin->RunningLoad != nullptr;
            MainForm->Show();
            fmUserLogin->Close();
            // Closing the login closes the main window, which ends the program.
            bool closed = !MainForm->Visible();
            // The windows go while the load still waits for its answer; its completion must
            // never reach them.
            TearDown();
            TThread::ShutDown();
            std::_Exit(running && closed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Login, ARefusedLoginShowsOneMessageAndPutsTheCursorBackInThePassword)
{
    TEmulator emulator;
    UseServer(emulator.Port());
    TypeAndConfirm("demo", "wrong");
    ASSERT_TRUE(RunUntil([&] { return !boxes.Boxes.empty() && Idle(); }));
    // Late boxes would come from the event loop.
    RunUntil([] { return false; }, 200);
    ASSERT_EQ(boxes.Boxes.size(), 1u) << ::testing::PrintToString(Captions());
    EXPECT_NE(boxes.Boxes[0].text.find("В доступе отказано."), std::string::npos);
    // Asks the dialog for its own focus widget, which tells where the cursor is within this
    // window.
    EXPECT_EQ(fmUserLogin->Widget()->focusWidget(), fmUserLogin->edPassword->Widget());
    EXPECT_EQ(fmUserLogin->edPassword->SelLength(), 5); // "wrong", to be typed over
    EXPECT_TRUE(fmUserLogin->Visible());
}

TEST_F(Login, EnterSendsTheLoginOnlyWhenOkCouldAndPressesNoOtherButton)
{
    struct Case {
        const char* what;
        std::string name, password;
        bool sent;
        // A pointer to a member, since the form is built anew in each case and an address taken
        // from an earlier form would no longer be valid. It is applied to the current form at the
        // end of the case.
        TEdit* TfmUserLogin::*cursor; // where the cursor stays when nothing is sent
    } cases[] = {
        {"no password", "demo", "", false, &TfmUserLogin::edPassword},
        {"no name", "", "demo", false, &TfmUserLogin::edName},
        {"nothing", "", "", false, &TfmUserLogin::edName},
        {"both", "demo", "demo", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        boxes.Boxes.clear();
        TEmulator emulator;
        UseServer(emulator.Port());
        QApplication::setActiveWindow(fmUserLogin->Widget());
        fmUserLogin->edName->SetFocus();
        QTest::keyClicks(fmUserLogin->edName->Widget(), QString::fromStdString(c.name));
        // Enter in the name moves on even when the name is empty, so the cases without a name get
        // to the password as well.
        QTest::keyClick(fmUserLogin->edName->Widget(), Qt::Key_Return); // on to the password
        EXPECT_EQ(fmUserLogin->Widget()->focusWidget(), fmUserLogin->edPassword->Widget());
        QTest::keyClicks(fmUserLogin->edPassword->Widget(), QString::fromStdString(c.password));
        // Once the Enter has moved the focus it must not reach the button it moved to.
        QTest::keyClick(fmUserLogin->edPassword->Widget(), Qt::Key_Return);
        if (c.sent) {
            ASSERT_TRUE(RunUntil([] { return MainForm->Visible(); })) << ::testing::PrintToString(Captions());
            continue;
        }
        // Gives a login sent by mistake time to show itself before the checks that nothing has
        // happened.
        RunUntil([] { return false; }, 100);
        EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Captions());
        // A login that goes through leaves its name in the settings, so an empty name here tells
        // that none did.
        EXPECT_EQ(fmSettings->UserName, "") << "a login was sent";
        EXPECT_TRUE(fmUserLogin->Visible()) << "the dialog was closed";
        EXPECT_EQ(fmUserLogin->Widget()->focusWidget(), (fmUserLogin->*c.cursor)->Widget());
    }
}
