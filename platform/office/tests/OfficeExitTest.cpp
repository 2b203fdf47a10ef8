// A program that ends while it keeps the shared office ends cleanly and takes the office
// with it (skipped where the office cannot start).
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <csignal>
#include <chrono>
#include <thread>

#include "LibreOffice.h"

namespace {

bool GroupLeft(int pid) { return pid > 0 && ::kill(-pid, 0) == 0; }

} // namespace

TEST(OfficeAtTheEnd, AProgramThatEndsWithItsOfficeKeptEndsCleanlyAndLeavesNoOffice)
{
    if (office::FindOfficeProgram().empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString demo = QString(PELORIN_TEMPLATE_DIR) + "/Заявление.odt";
    const struct {
        const char* what;
        QStringList arguments;
    } cases[] = {
        {"started only", {}},
        {"after a print", {"print", demo}},
        {"with an application object", {"app", "print", demo}},
        {"through exit()", {"exit", "print", demo}},
        {"through exit() with an application object", {"app", "exit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess helper;
        helper.start(PELORIN_OFFICE_EXIT_HELPER, c.arguments);
        ASSERT_TRUE(helper.waitForFinished(120000));
        const QString out = QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
        if (out.startsWith("no office"))
            GTEST_SKIP() << "LibreOffice cannot start here: " << out.toStdString();
        const int office = out.toInt();
        EXPECT_GT(office, 0) << out.toStdString();
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << "the program crashed at its end";
        EXPECT_EQ(helper.exitCode(), 0);
        // The program waited for the office to end; a moment is left for the kernel.
        for (int i = 0; i < 50 && GroupLeft(office); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(GroupLeft(office)) << "the office outlived the program";
        if (GroupLeft(office))
            ::kill(-office, SIGKILL);
    }
}
