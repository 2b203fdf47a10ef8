// The server data module's status display and request threads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include <atomic>
#include <chrono>
#include <thread>

#include "ComCtrls.h"
#include "Forms.h"
#include "ServerFixture.h"
#include "Streams.h"
#include "ThreadCheckAuthWindow.h"
#include "ThreadExecSql.h"
#include "ThreadHttp.h"

namespace {

const char* const Running = "Выполняется запрос ...";

// A window with a status bar whose first panel holds the text and whose second is drawn.
struct TWindow {
    TForm* form;
    TStatusBar* bar;
    int paints = 0;
    explicit TWindow(TForm* existing = nullptr) : form(existing ? existing : new TForm(nullptr))
    {
        bar = new TStatusBar(form);
        bar->SetParent(form);
        form->SetBounds(0, 0, 400, 200);
        bar->SetBounds(0, 170, 400, 30);
        bar->AddPanel({});
        TStatusPanel drawn;
        drawn.Style = psOwnerDraw;
        bar->AddPanel(drawn);
        bar->OnDrawPanel = [this](TStatusBar*, int, QPainter&, const QRect&) { ++paints; };
        form->Show();
        RunUntil([] { return false; }, 50); // shown and painted once
    }
};

class OraSoapTest : public TServerRoadTest {
protected:
    void SetUp() override
    {
        TServerRoadTest::SetUp();
        UseServer("127.0.0.1", server.Port());
        server.SetReplies({{200, RowsAnswer("<ROW><A>1</A></ROW>")}});
    }
    TCannedServer server;
};

} // namespace

TEST_F(OraSoapTest, ProgressOfARequest)
{
    TWindow window;
    dmOraSoap->SetStatusBar(window.bar);
    dmOraSoap->ShowProgress(10, -1, Running);
    dmOraSoap->StepProgress(nullptr);
    dmOraSoap->StepProgress(nullptr);
    EXPECT_EQ(dmOraSoap->Progress, 30);
    EXPECT_EQ(window.bar->PanelText(0), Running);
    dmOraSoap->ShowProgress(-1, 5, "");
    EXPECT_EQ(dmOraSoap->Progress, 35);
    EXPECT_EQ(window.bar->PanelText(0), Running) << "an empty text leaves the panel";
    dmOraSoap->ShowProgress(0, -1, "-");
    EXPECT_EQ(dmOraSoap->Progress, 0);
    EXPECT_EQ(window.bar->PanelText(0), "");
    EXPECT_EQ(dmOraSoap->StatusBar(), nullptr);
    delete window.form;
}

TEST_F(OraSoapTest, WhileAnotherProgramIsActiveOnlyThePaintingIsLeftOut)
{
    TWindow window;
    dmOraSoap->SetStatusBar(window.bar);
    const int before = window.paints;
    dmOraSoap->ShowProgress(10, -1, Running);
    EXPECT_GT(window.paints, before) << "painted at once";

    TdmOraSoap::IsApplicationActive = [] { return false; };
    const int inactive = window.paints;
    dmOraSoap->ShowProgress(-1, 10, "другой текст");
    EXPECT_EQ(window.paints, inactive);
    EXPECT_EQ(dmOraSoap->Progress, 20);
    EXPECT_EQ(window.bar->PanelText(0), "другой текст");
    dmOraSoap->ShowProgress(0, -1, "-");
    EXPECT_EQ(dmOraSoap->Progress, 0) << "the end of a request always resets";
    EXPECT_EQ(dmOraSoap->StatusBar(), nullptr) << "and forgets the status bar";
    delete window.form;
}

TEST_F(OraSoapTest, WithoutAChosenStatusBarTheMainWindowsIsTaken)
{
    TForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    TWindow window(main);
    dmOraSoap->ShowProgress(10, -1, Running);
    EXPECT_EQ(window.bar->PanelText(0), Running);
    EXPECT_EQ(dmOraSoap->StatusBar(), window.bar);
    dmOraSoap->ShowProgress(0, -1, "-");
    delete main;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(OraSoapTest, AClosedWindowsStatusBarIsNeverTouched)
{
    auto* window = new TWindow;
    dmOraSoap->SetStatusBar(window->bar);
    server.Hold();
    bool done = false;
    dmLorSQLite->OnQueryDone = [&](TObject*) {
        dmOraSoap->ShowProgress(0, -1, "-");
        done = true;
    };
    dmLorSQLite->QueryAsync("tmp_t", "SELECT A FROM $schema.t", true);
    delete window->form; // the window closes while its request runs
    delete window;
    EXPECT_EQ(dmOraSoap->StatusBar(), nullptr);
    dmOraSoap->ShowProgress(-1, 10, Running);
    server.Release();
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(TableRows("tmp_t"), std::vector<std::string>{"1"});
}

TEST_F(OraSoapTest, ARunQueryInTheUserInterfaceThreadServesItsThreadAndReportsAFailure)
{
    TWindow window;
    dmOraSoap->SetStatusBar(window.bar);
    TMemoryStream answer;
    dmOraSoap->RunQuery("SELECT A FROM kvadu.t", answer);
    EXPECT_EQ(answer.Bytes(), RowsAnswer("<ROW><A>1</A></ROW>"));
    EXPECT_EQ(dmOraSoap->Progress, 0);
    EXPECT_EQ(window.bar->PanelText(0), "");

    server.SetReplies({{503, "<busy/>"}});
    TMemoryStream none;
    dmOraSoap->RunQuery("SELECT A FROM kvadu.t", none);
    EXPECT_EQ(none.Size(), 0);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].caption, "Ошибка SOAP");
    EXPECT_EQ(boxes.Boxes[0].text,
              "Сервер не смог выполнить запрос (503).\nПовторите запрос позже или обратитесь к администратору.");
    EXPECT_EQ(dmOraSoap->Progress, 0);
    delete window.form;
}

TEST_F(OraSoapTest, TheWatcherDismissesCredentialsPromptsOnly)
{
    struct Case {
        const char* title;
        bool dismissed;
    } cases[] = {
        {"Подключение к db1.example", true},
        {"Безопасность Windows", true},
        {"Безопасность Windows: вход", true},
        {"Подключение", false},
        {"Вход в систему", false},
    };
    std::vector<std::unique_ptr<QDialog>> dialogs;
    for (const auto& c : cases) {
        dialogs.push_back(std::make_unique<QDialog>());
        dialogs.back()->setWindowTitle(QString::fromStdString(c.title));
        dialogs.back()->show();
        EXPECT_EQ(TCheckAuthWindow::IsCredentialsPrompt(c.title), c.dismissed) << c.title;
    }
    auto stop = std::make_shared<std::atomic<bool>>(false);
    new TCheckAuthWindow(false, std::this_thread::get_id(), stop);
    EXPECT_TRUE(RunUntil([&] { return !dialogs[0]->isVisible() && !dialogs[1]->isVisible() && !dialogs[2]->isVisible(); }));
    RunUntil([] { return false; }, 100);
    *stop = true;
    for (size_t i = 0; i < dialogs.size(); ++i)
        EXPECT_EQ(dialogs[i]->isVisible(), !cases[i].dismissed) << cases[i].title;
    RunUntil([] { return false; }, 50);
}

TEST_F(OraSoapTest, TheModulesGoWhileARequestRuns)
{
    server.Hold();
    bool completed = false;
    dmLorSQLite->OnQueryDone = [&](TObject*) { completed = true; };
    dmLorSQLite->QueryAsync("tmp_t", "SELECT A FROM $schema.t", true);
    auto* worker = new TExecSqlThread("", "SELECT A FROM kvadu.t", "tmp_w");
    std::atomic<bool> workerEnded{false};
    worker->OnTerminate = [&](TObject*) { workerEnded = true; };
    worker->Start();
    RunUntil([] { return false; }, 200);
    // As at the end of the program: the transfers give up and the threads are waited for.
    delete dmLorSQLite;
    dmLorSQLite = nullptr;
    delete dmOraSoap;
    dmOraSoap = nullptr;
    server.Release();
    RunUntil([&] { return workerEnded.load(); });
    EXPECT_FALSE(completed) << "no completion reaches a module that has gone";
    EXPECT_TRUE(workerEnded);
}
