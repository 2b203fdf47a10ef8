/*
 * Builds the Word and OpenOffice.org progress windows through their common base type and compares
 * size, label positions and the frameless flag with a table, then checks the caption and image
 * that belong to the Word window alone.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "FormSplashOpenOffice.h"
#include "FormSplashWord.h"

TEST(PrintProgressWindows, KeepTheBaseControlsWithTheirOwnLayout)
{
    struct Case {
        const char* what;
        std::function<TfmSplash*()> make;
        int width, height, textLeft, textTop, textWidth, textHeight, progressLeft, progressTop;
    } cases[] = {
        {"Word", [] { return new TfmSplashWord(Application); }, 461, 251, 80, 34, 361, 79, 80, 130},
        {"OpenOffice.org", [] { return new TfmSplashOO(Application); }, 460, 250, 48, 168, 361, 57, 48, 83},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The unique_ptr takes over the raw pointer from make, so one row's window is destroyed
        // before the next is built.
        std::unique_ptr<TfmSplash> w(c.make());
        EXPECT_EQ(w->ClientWidth(), c.width);
        EXPECT_EQ(w->ClientHeight(), c.height);
        EXPECT_EQ(w->lbText->Left(), c.textLeft);
        EXPECT_EQ(w->lbText->Top(), c.textTop);
        EXPECT_EQ(w->lbText->Width(), c.textWidth);
        EXPECT_EQ(w->lbText->Height(), c.textHeight);
        EXPECT_EQ(w->lbProgress->Left(), c.progressLeft);
        EXPECT_EQ(w->lbProgress->Top(), c.progressTop);
        // Masks out one bit, since windowFlags also carries the window type.
        EXPECT_TRUE(w->Widget()->windowFlags() & Qt::FramelessWindowHint);
    }
    TfmSplashWord word(Application);
    EXPECT_EQ(word.stFormHeader->Caption(), "OLE-сервер Word");
    EXPECT_EQ(word.Image1->Top(), 1);
    EXPECT_EQ(word.Image1->Width(), 460);
}
