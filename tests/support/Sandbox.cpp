// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/Sandbox.h"

#include "entry/Program.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace sorv::testing {

#if defined(_WIN32)
namespace {
// The system's own folders of the PATH a Windows session starts with.
std::string systemFolders()
{
    const char* root = std::getenv("SystemRoot");
    // An unset or empty SystemRoot falls back to C:\windows. With SystemRoot=D:\Win the result is
    // "D:\Win\system32;D:\Win".
    const std::string windows = root && *root ? root : "C:\\windows";
    return windows + "\\system32;" + windows;
}
} // namespace
#endif

// dir_ is built before this body runs, so root() already names an existing folder.
Sandbox::Sandbox()
{
    // The "wine" folder is not made here, though WINEPREFIX will point at it: the prefix starts
    // out absent.
    for (const char* sub :
         {"tool", "game", "config", "bin", "home", "home/.local/share", "home/.local/state", "home/.cache", "run"})
        fs::create_directories(fs::path(root()) / sub);
    // XDG_RUNTIME_DIR has to be accessible to its owner alone, so the group and other bits left by
    // the umask are dropped: 0755 becomes 0700.
    fs::permissions(fs::path(root()) / "run", fs::perms::owner_all, fs::perm_options::replace);
    const std::pair<const char*, std::string> vars[] = {
        {"SORVANE_HOME", tool()},
        {"XDG_CONFIG_HOME", config()},
        {"WINEPREFIX", below("wine")},
        {"HOME", below("home")},
        {"XDG_DATA_HOME", below("home/.local/share")},
        {"XDG_CACHE_HOME", below("home/.cache")},
        {"XDG_STATE_HOME", below("home/.local/state")},
        {"XDG_RUNTIME_DIR", below("run")},
#if defined(_WIN32)
        {"LOCALAPPDATA", below("home/.local/state")},
        {"PATH", bin() + ";" + systemFolders()},
#else
        {"PATH", bin() + ":/usr/local/bin:/usr/bin:/bin"},
#endif
    };
    // An EnvVar can be neither copied nor moved, so the vector holds pointers and can grow without
    // ending one early.
    for (const auto& [name, value] : vars)
        env_.push_back(std::make_unique<EnvVar>(name, value));
    // Wine's own variables would point it elsewhere.
    for (const char* name : {"WINEARCH", "WINEDEBUG", "WINELOADER", "WINESERVER", "WINEDLLPATH", "WINEDLLOVERRIDES"})
        env_.push_back(std::make_unique<EnvVar>(name, nullptr));
}

std::string Sandbox::below(const std::string& rel) const
{
#if defined(_WIN32)
    std::string native = rel;
    std::replace(native.begin(), native.end(), '/', '\\');
    return root() + "\\" + native;
#else
    return root() + "/" + rel;
#endif
}

// A vector does not promise the order in which it destroys its elements, hence the explicit loop.
// It also puts the variables back before dir_ removes the folders they point at.
Sandbox::~Sandbox()
{
    // Restored in the reverse order of setting.
    while (!env_.empty())
        env_.pop_back();
}

void Sandbox::write(const std::string& rel, const std::string& bytes) const
{
    dir_.write(rel, bytes);
}

std::string Sandbox::read(const std::string& rel) const
{
    return dir_.read(rel);
}

bool Sandbox::exists(const std::string& rel) const
{
    return fs::exists(fs::path(root()) / rel);
}

void Sandbox::writeSettings(const std::string& game, const std::string& extra) const
{
    const std::string name = game == "UT" ? "UnrealTournament" : game;
    // Only UT2004 has a Demos folder of its own here; UT2003 and UT get System\.
    const std::string demos = game == "UT2004" ? "Demos\\" : "System\\";
    // For "UT" this gives UGame=UT but UExec=System\UnrealTournament.exe.
    std::string s = "[Sorv.Default]\r\nUGame=" + game +
                    "\r\n\r\n[Sorv.Paths]\r\n"
                    "UPath=" +
                    gameSetting() +
                    "\r\n"
                    "UExec=System\\" +
                    name +
                    ".exe\r\n"
                    "UParms=\r\n"
                    "UEdExec=System\\UnrealEd.exe\r\n"
                    "UEdParms=\r\n"
                    "SorvPath=" +
                    tool() +
                    "\\\r\n"
                    "UDemos=" +
                    demos +
                    "\r\n"
                    "\r\n[Sorv.Cache.Extensions]\r\n"
                    "u=System\\\r\nint=System\\\r\nut2=Maps\\\r\nutx=Textures\\\r\nogg=Music\\\r\n"
                    "uax=Sounds\\\r\nusx=StaticMeshes\\\r\nukx=Animations\\\r\nka=KarmaData\\\r\n";
    // The text ends inside [Sorv.Cache.Extensions], so lines in `extra` join that section unless
    // they open another one first.
    write("tool/Sorv2004.ini", s + extra);
}

void Sandbox::makeGame(const std::string& game) const
{
    // The same name mapping as in writeSettings, so that the ini matches the executable: "UT"
    // gives UnrealTournament.ini.
    const std::string name = game == "UT" ? "UnrealTournament" : game;
    write("game/System/User.ini", "[DefaultPlayer]\r\nName=Player\r\nClass=xGame.xPawn\r\n");
    write("game/System/" + name + ".ini",
          "[Engine.Engine]\r\nRenderDevice=D3DDrv.D3DRenderDevice\r\n\r\n[Core.System]\r\nPurgeCacheDays=30\r\n");
}

void Sandbox::writeRecorder(const std::string& rel, const std::string& record) const
{
#if defined(_WIN32)
    const fs::path target = fs::path(root()) / rel;
    // copy_file does not create parent folders; the POSIX branch gets them from write().
    fs::create_directories(target.parent_path());
    fs::copy_file(fs::path(plat::executableFolder()) / "test_recorder.exe", target,
                  fs::copy_options::overwrite_existing);
    std::ofstream(target.string() + ".record", std::ios::binary) << record;
#else
    // The rename makes the record appear complete, which waitForLines relies on. The redirect
    // covers the whole loop, so a call without arguments still leaves an empty record. `record`
    // stands in single quotes and must not contain one.
    write(rel, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + ".tmp'\n/bin/mv '" + record +
                   ".tmp' '" + record + "'\n");
    fs::permissions(fs::path(root()) / rel, fs::perms::owner_all, fs::perm_options::add);
#endif
}

#if !defined(_WIN32)
void Sandbox::writeElfRecorder(const std::string& rel, const std::string& record) const
{
    const fs::path target = fs::path(root()) / rel;
    fs::create_directories(target.parent_path());
    fs::copy_file(fs::path(SORVANE_BIN_DIR) / "test_recorder_elf", target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
    std::ofstream(target.string() + ".record", std::ios::binary) << record;
}
#endif

namespace {

// "/t/bin" in front of "/usr/bin" gives "/t/bin:/usr/bin". With PATH unset no separator is added,
// since POSIX reads an empty entry as the current folder.
std::string pathWithFront(const std::string& folder, bool alone)
{
    const char* old = std::getenv("PATH");
#if defined(_WIN32)
    const char* sep = ";";
#else
    const char* sep = ":";
#endif
    return alone || !old ? folder : folder + sep + old;
}

} // namespace

// The argument is evaluated before path_ sets the variable, so it still sees the old PATH. Nested
// objects must end in reverse order to restore it properly.
PathFront::PathFront(const std::string& folder, bool alone) : path_("PATH", pathWithFront(folder, alone))
{
}

// The file is read once, as soon as it exists, so its writer must put it in place whole. An empty
// file gives an empty list, not nullopt.
std::optional<std::vector<std::string>> waitForLines(const std::string& path, std::chrono::milliseconds wait)
{
    if (!waitForFile(path, wait))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The run finds the sandbox through the environment its constructor set, so the Sandbox must be
// alive during the call.
std::unique_ptr<Run> start(const Sandbox&, const std::function<void(forms::ScriptedDialogs&)>& prepare)
{
    auto run = std::make_unique<Run>();
    // Calling an empty std::function would throw. Answers have to be queued before startProgram,
    // which may already show dialogs.
    if (prepare)
        prepare(run->dialogs);
    run->app = std::make_unique<App>(run->dialogs);
    startProgram(*run->app);
    return run;
}

} // namespace sorv::testing
