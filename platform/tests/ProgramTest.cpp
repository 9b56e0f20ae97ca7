// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using sorvtest::ScopedEnv;
using sorvtest::TempFolder;
namespace fs = std::filesystem;

namespace {

// Checks where the program finds its own folder, its settings folder, its version and its shared
// libraries. The folder tests set or clear environment variables for the length of a block, so the
// order of preference shows: the variable first, then the default place.
TEST(ProgramFolder, FromTheEnvironmentElseBesideTheExecutable)
{
    {
        ScopedEnv home("SORVANE_HOME", "D:\\Tools\\");
        EXPECT_EQ(plat::programFolder(), "D:\\Tools");
    }
    {
        // The closing backslash of a drive's root has to stay: on Windows "D:" alone means the
        // current folder of that drive.
        ScopedEnv home("SORVANE_HOME", "D:\\");
        EXPECT_EQ(plat::programFolder(), "D:\\");
    }
    {
        ScopedEnv home("SORVANE_HOME", "/srv/sorvane/");
        EXPECT_EQ(plat::programFolder(), "/srv/sorvane");
    }
    ScopedEnv home("SORVANE_HOME", nullptr);
    // On Linux this link leads to the running test program, which gives the expected folder
    // without asking the code under test.
    const std::string exe = fs::canonical("/proc/self/exe").parent_path().string();
    EXPECT_EQ(plat::executableFolder(), exe);
    // The build folder holds the marker of a portable copy: the program keeps
    // its settings there.
    EXPECT_EQ(plat::programFolder(), exe);
}

TEST(ProgramFolder, UserConfigurationFolderIsCreated)
{
    TempFolder t;
    {
        ScopedEnv config("XDG_CONFIG_HOME", t / "config");
        EXPECT_EQ(plat::userConfigFolder(), t / "config/sorvane2004");
        // Asking for the path also creates the folder, along with any parents that are missing.
        EXPECT_TRUE(fs::is_directory(t / "config/sorvane2004"));
    }
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv userHome("HOME", t / "home");
    EXPECT_EQ(plat::userConfigFolder(), t / "home/.config/sorvane2004");
    EXPECT_TRUE(fs::is_directory(t / "home/.config/sorvane2004"));
}

TEST(ProgramVersion, IsTheBuildsVersion)
{
    plat::Version v = plat::programVersion();
    // These numbers have to change together with the version of the build.
    EXPECT_EQ(v.major, 0);
    EXPECT_EQ(v.minor, 4);
    EXPECT_EQ(v.revision, 23);
}

TEST(Library, LoadsByFileNameAndBindsByName)
{
    EXPECT_EQ(plat::sharedLibraryFileName("Vandrel"), "libVandrel.so");

    // The settings' form of the path, in another letter case.
    fs::path lib = PLATFORM_TESTLIB;
    std::string name = lib.filename().string();
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string path = lib.parent_path().string() + "\\" + name;

    plat::Library l;
    ASSERT_TRUE(l.load(path)) << l.error();
    using Add = int (*)(int, int);
    auto add = reinterpret_cast<Add>(l.symbol("PlatformTestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(l.symbol("NoSuchFunction"), nullptr);

    // Moving hands over the loaded library, and the source then reports that it holds none, so the
    // two never own the same one.
    plat::Library moved = std::move(l);
    EXPECT_TRUE(moved.loaded());
    EXPECT_FALSE(l.loaded());

    plat::Library missing;
    EXPECT_FALSE(missing.load(lib.parent_path().string() + "/libNoSuch.so"));
    EXPECT_FALSE(missing.loaded());
    // The error names the file, so a user can tell which library is missing.
    EXPECT_NE(missing.error().find("libNoSuch.so"), std::string::npos);
    // A bare name is looked for where it is asked for, not in the system's folders.
    EXPECT_FALSE(missing.load("libc.so.6"));
}

} // namespace
