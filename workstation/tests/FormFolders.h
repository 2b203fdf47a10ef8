#pragma once
// A per-user folder and a program folder of the test's own, for the form file search
// and whatever reads them; the executable seems to be "pelorin" in the program folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../../Common/tests/StoreTestSupport.h"
#include "SysUtils.h"

struct FormFolders : ::testing::Test {
    TTestFolder root;
    std::unique_ptr<TEnvironmentGuard> xdg;
    std::string user, program;

    void SetUp() override
    {
        xdg = std::make_unique<TEnvironmentGuard>("XDG_CONFIG_HOME", (root / "config").c_str());
        user = root / "config/pelorin/";
        program = root / "program/";
        std::filesystem::create_directories(user);
        std::filesystem::create_directories(program);
        SetExecutablePath(program + "pelorin");
    }
    void TearDown() override { SetExecutablePath(""); }
    void Put(const std::string& folder, const std::string& name, const char* text) { WriteWholeFile(folder + name, text); }
};
