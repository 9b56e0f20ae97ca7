// SPDX-License-Identifier: GPL-3.0-or-later
// The low-level test support: a variable comes back as it was, whatever the
// test did to it; a temporary folder goes with everything in it.
#include "tests/support/EnvVar.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using sorv::testing::envValue;
using sorv::testing::EnvVar;
using sorv::testing::TempDir;

TEST(EnvVar, SetsForItsLifeAndRestoresWhatWasThere)
{
    const std::string name = "SORVANE_SUPPORT_TEST_VARIABLE";
    struct Case {
        std::optional<std::string> before, during;
    };
    // std::nullopt stands for an unset variable, so the pairs cover setting, replacing, unsetting,
    // leaving unset and writing the same value again.
    const Case cases[] = {
        {std::nullopt, "value"}, {"old", "new"}, {"old", std::nullopt}, {std::nullopt, std::nullopt}, {"same", "same"},
    };
    for (const Case& c : cases) {
        // Gives the case its starting state, which inner must then report as previous() and put
        // back when its block ends.
        EnvVar outer(name, c.before);
        {
            EnvVar inner(name, c.during);
            EXPECT_EQ(envValue(name), c.during);
            EXPECT_EQ(inner.previous(), c.before);
        }
        EXPECT_EQ(envValue(name), c.before);
    }
    // Holds only when the variable was unset before the test, since each outer restores what it
    // found.
    EXPECT_EQ(envValue(name), std::nullopt);
}

TEST(TempDir, EachIsNewAndGoesWithEverythingInItReadOnlyEntriesIncluded)
{
    std::string kept;
    {
        TempDir a;
        TempDir b("other-prefix");
        EXPECT_NE(a.path(), b.path());
        EXPECT_TRUE(fs::is_empty(a.path()));
        EXPECT_NE(fs::path(b.path()).filename().string().find("other-prefix-"), std::string::npos);

        // The length is explicit because a plain literal would end at the NUL after "a"; the
        // "\r\n" would reveal any newline translation.
        const std::string file = a.write("deep/er/file.bin", std::string("a\0b\r\n", 5));
        EXPECT_EQ(a.read("deep/er/file.bin"), std::string("a\0b\r\n", 5));
        EXPECT_EQ(sorv::testing::readAll(file), std::string("a\0b\r\n", 5));
        EXPECT_THROW(a.read("absent"), std::exception);
        EXPECT_EQ(sorv::testing::readAll(a / "absent"), "");
        fs::permissions(a / "deep/er/file.bin", fs::perms::owner_read, fs::perm_options::replace);
        // On POSIX systems a folder without write permission blocks removal of its entries, so the
        // destructor has to overcome this for the last check to hold.
        fs::permissions(a / "deep/er", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        EXPECT_TRUE(fs::is_directory(a.mkdir("made/here")));
        kept = a.path();
    }
    EXPECT_FALSE(fs::exists(kept));
}
