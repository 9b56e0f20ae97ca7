// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary tool folder and game folder for a scenario, with the
// environment pointed at them, and the start of a run on them.
#pragma once

#include "app/App.h"
#include "forms/Dialogs.h"
#include "tests/support/EnvVar.h"
#include "tests/support/Files.h"
#include "tests/support/RegistrySandbox.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorv::testing {

// The reasons the system gives: a file written where a folder is, a missing
// file, a missing folder, a taken name, a file where a folder should be.
#if defined(_WIN32)
inline constexpr const char* kReasonIsAFolder = "Access denied.";
inline constexpr const char* kReasonNoFile = "File not found.";
inline constexpr const char* kReasonNoFolder = "Path not found.";
inline constexpr const char* kReasonExists = "File already exists.";
inline constexpr const char* kReasonNotAFolder = "Path not found.";
#else
inline constexpr const char* kReasonIsAFolder = "Is a directory";
inline constexpr const char* kReasonNoFile = "No such file or directory";
inline constexpr const char* kReasonNoFolder = "No such file or directory";
inline constexpr const char* kReasonExists = "File exists";
inline constexpr const char* kReasonNotAFolder = "Not a directory";
#endif

// The file name ending of the stand-in programs the tests start.
#if defined(_WIN32)
inline constexpr const char* kProgramEnding = ".exe";
#else
inline constexpr const char* kProgramEnding = ".sh";
#endif

// root/tool is the program's folder ($SORVANE_HOME), root/game the game
// folder, root/config the user configuration folder ($XDG_CONFIG_HOME),
// root/wine the Wine prefix ($WINEPREFIX), root/home the home folder
// ($HOME, with the other XDG folders below it). PATH is root/bin, where a
// test puts its stand-in programs, then the system's folders; whether wine
// is among them depends on the machine, so a test whose result depends on
// Wine sets PATH itself. All native paths; every variable is restored at
// the end. The registry starts empty (RegistrySandbox).
class Sandbox {
public:
    Sandbox();
    ~Sandbox();

    std::string root() const { return dir_.path(); }
    std::string tool() const { return below("tool"); }
    std::string game() const { return below("game"); }
    std::string config() const { return below("config"); }
    std::string bin() const { return below("bin"); }
    // The native path of `rel` ("/"-separated) below root, joined with the
    // system's separator.
    std::string below(const std::string& rel) const;

    // The game folder in the settings' form, ending in a backslash.
    std::string gameSetting() const { return game() + "\\"; }

    // Writes a file below root (parents created); `rel` uses "/".
    void write(const std::string& rel, const std::string& bytes) const;
    std::string read(const std::string& rel) const;
    bool exists(const std::string& rel) const;

    // Sorv2004.ini for `game` ("UT2004", "UT2003", "UT") with UPath at the
    // game folder, SorvPath at the tool folder and the default keys;
    // `extra` (ini lines, CR LF ended) is appended to the file.
    void writeSettings(const std::string& game = "UT2004", const std::string& extra = "") const;

    // A game folder with System/User.ini (player "Player") and the main ini.
    void makeGame(const std::string& game = "UT2004") const;

    // A stand-in program at `rel` (made executable) that writes its
    // arguments, one a line, to `record` (an absolute path) all at once. On
    // Windows it is a copy of test_recorder.exe with `rel`.record beside it.
    void writeRecorder(const std::string& rel, const std::string& record) const;

#if !defined(_WIN32)
    // A compiled stand-in at `rel` (an ELF program for this processor, made
    // executable) that writes its working folder, the value of WINEPREFIX
    // ("-" when unset) and its arguments, one a line, to `record` (an
    // absolute path) all at once.
    void writeElfRecorder(const std::string& rel, const std::string& record) const;
#endif

private:
    TempDir dir_;
    std::vector<std::unique_ptr<EnvVar>> env_;
    RegistrySandbox registry_;
};

// PATH with `folder` in front (or alone) for the life of the object.
class PathFront {
public:
    explicit PathFront(const std::string& folder, bool alone = false);

private:
    EnvVar path_;
};

// The lines of a file that a started (detached) program writes, once it
// appears; nothing when it has not appeared within `wait`.
std::optional<std::vector<std::string>> waitForLines(const std::string& path,
                                                     std::chrono::milliseconds wait = std::chrono::seconds(5));

// A started run: the scripted dialogs and the App after its start-up.
struct Run {
    forms::ScriptedDialogs dialogs;
    std::unique_ptr<App> app;
    forms::Form& main() { return *app->main; }
    forms::Control& ctl(const std::string& name, int index = -1) { return app->main->ctl(name, index); }
};

// Runs the start-up on the sandbox. Answers for dialogs shown during it
// (the first-run dialog) can be queued through `prepare`.
std::unique_ptr<Run> start(const Sandbox& box, const std::function<void(forms::ScriptedDialogs&)>& prepare = {});

} // namespace sorv::testing
