// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest with a QApplication on the offscreen platform, its home and
// XDG folders in a temporary folder of its own.
#include "tests/support/EnvVar.h"
#include "tests/support/Sandbox.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

#include <filesystem>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps its dialog history and runtime files there.
    sorv::testing::TempDir home;
    namespace fs = std::filesystem;
    for (const char* sub : {"config", "cache", "data", "run"})
        fs::create_directories(home.path() + "/" + sub);
    fs::permissions(home.path() + "/run", fs::perms::owner_all, fs::perm_options::replace);
    sorv::testing::EnvVar vars[] = {
        {"HOME", home.path()},
        {"XDG_CONFIG_HOME", home.path() + "/config"},
        {"XDG_CACHE_HOME", home.path() + "/cache"},
        {"XDG_DATA_HOME", home.path() + "/data"},
        {"XDG_RUNTIME_DIR", home.path() + "/run"},
    };
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setQuitOnLastWindowClosed(false);
        result = RUN_ALL_TESTS();
    }
    return result;
}
