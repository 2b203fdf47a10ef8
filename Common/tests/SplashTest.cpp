#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "FormSplash.h"
#include "FormWaitCameraAction.h"

namespace {
// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Geometry {
    int left, top, width, height;
};
Geometry Of(const TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }
bool operator==(const Geometry& a, const Geometry& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
}

TEST(WaitWindows, AreBorderlessOnTopWithTheirOwnLayout)
{
    struct Case {
        const char* what;
        std::function<TfmSplash*()> make;
        int width, height;
        Geometry text, progress;
    } cases[] = {
        {"splash", [] { return new TfmSplash(Application); }, 450, 274, {24, 168, 409, 98}, {48, 66, 361, 79}},
        {"camera", [] { return new TfmWaitCameraAction(Application); }, 432, 268, {24, 80, 393, 161},
         {48, 66, 361, 79}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TfmSplash> w(c.make());
        EXPECT_EQ(w->ClientWidth(), c.width);
        EXPECT_EQ(w->ClientHeight(), c.height);
        EXPECT_TRUE(Of(w->lbText) == c.text);
        EXPECT_TRUE(Of(w->lbProgress) == c.progress);
        EXPECT_EQ(w->lbProgress->Caption(), "");
        EXPECT_TRUE(w->Widget()->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(w->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(w->Image1->HasPicture());
        w->Show();
        // Centred on the desktop.
        EXPECT_EQ(w->Left(), (Screen->Width() - c.width) / 2);
    }
}

TEST(WaitWindows, SettingTheProgressRepaintsWithoutTheMessageLoop)
{
    TfmSplash w(Application);
    w.lbText->SetCaption("Формируется документ. Ждите...");
    w.Show();
    w.Repaint();
    PaintCounter counter;
    w.lbProgress->Widget()->installEventFilter(&counter);
    w.SetProgressText("Заполнено полей: 3");
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(w.lbProgress->Caption(), "Заполнено полей: 3");
}

// What the screen shows of the window after each progress line is the whole window painted
// anew: nothing of an earlier, longer line is left.
TEST(WaitWindows, TheScreenShowsEachProgressLineAlone)
{
    TfmSplash w(Application);
    w.lbText->SetCaption("Формируется документ. Ждите...");
    w.Show();
    w.Repaint();
    QWidget* widget = w.Widget();
    for (const char* line : {"Обрабатываются ссылки на поля ...\n10", "Обрабатываются константы ...\n1", "",
                             "Обрабатываются закладки ...\n2"}) {
        SCOPED_TRACE(line);
        w.SetProgressText(line);
        const QImage shown = widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage painted = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), painted.size());
        EXPECT_TRUE(shown == painted);
    }
}

TEST(WaitWindows, ClosingFreesTheWindowOnceAndClearsItsHolder)
{
    fmWaitCameraAction = new TfmWaitCameraAction(Application);
    fmWaitCameraAction->Show();
    QPointer<QWidget> window = fmWaitCameraAction->Widget();
    fmWaitCameraAction->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(fmWaitCameraAction, nullptr);
}
