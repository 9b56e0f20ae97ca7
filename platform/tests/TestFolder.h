// SPDX-License-Identifier: GPL-3.0-or-later
// The platform tests' names for the low-level test support of tests/support
// (sorvane_testbase): the temporary folder, the scoped environment variable,
// whole-file reads and the real game files.
#pragma once

#include "tests/support/EnvVar.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace sorvtest {

namespace fs = std::filesystem;

using TempFolder = sorv::testing::TempDir;
using ScopedEnv = sorv::testing::EnvVar;
using sorv::testing::readAll;
using sorv::testing::waitForFile;

inline std::string realData(const std::string& rel)
{
    return sorv::testing::realDataPath(rel);
}

inline bool haveRealData()
{
    return sorv::testing::realDataAvailable();
}

} // namespace sorvtest
