// The main of every test program that makes windows: one application object, offscreen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Forms.h"
#include "SysUtils.h"

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    SetSleepHandler([](unsigned) {});
    TApplication app(argc, argv);
    app.Initialize();
    return RUN_ALL_TESTS();
}
