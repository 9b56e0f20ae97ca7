// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows shell: ShellExecuteA with the default verb.
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

#include <shellapi.h>

#include <cstring>

namespace plat {

using namespace win32;

namespace {

// The reason of a result of 32 or below, by the shell's own codes, about
// the file given.
std::string shellErrorText(int code, const std::string& file)
{
    // The shell's numbers are not all Win32 codes: SE_ERR_SHARE is 26, while
    // ERROR_SHARING_VIOLATION is 32. Each is therefore mapped to the Win32 code whose system text
    // fits before errorText is asked.
    switch (code) {
    case 0: return "The system is out of memory or resources.";
    case SE_ERR_FNF: return errorText(ERROR_FILE_NOT_FOUND, file);
    case SE_ERR_PNF: return errorText(ERROR_PATH_NOT_FOUND, file);
    case SE_ERR_ACCESSDENIED: return errorText(ERROR_ACCESS_DENIED, file);
    case SE_ERR_OOM: return errorText(ERROR_NOT_ENOUGH_MEMORY, file);
    case ERROR_BAD_FORMAT: return errorText(ERROR_BAD_FORMAT, file);
    case SE_ERR_SHARE: return errorText(ERROR_SHARING_VIOLATION, file);
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC: return errorText(ERROR_NO_ASSOCIATION, file);
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return errorText(ERROR_DDE_FAIL, file);
    case SE_ERR_DLLNOTFOUND: return errorText(ERROR_DLL_NOT_FOUND, file);
    default: return "The shell reported the error " + std::to_string(code) + ".";
    }
}

} // namespace

bool startsThroughWine(const std::string&)
{
    return false;
}

// A result above 32 means success, and 32 or below is the shell's error code. The error text is
// optional and is cleared on success.
int shellOpen(const std::string& file, const std::string& params, std::string* error)
{
    if (file.empty()) {
        if (error)
            *error = "no file given";
        return SE_ERR_FNF;
    }
    // Cleared so that a nonzero code after the call comes from the call itself; with 0 the text is
    // built from the shell's result instead.
    SetLastError(0);
    // A program given with its folder runs in that folder.
    const std::string native = toNative(file);
    const std::size_t sep = native.find_last_of("\\/");
    const std::string folder = sep == std::string::npos || sep < 2 ? std::string() : native.substr(0, sep);
    // A null folder lets the program start in the current one, which is used when the file has no
    // folder or the folder does not exist.
    const INT_PTR r = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, nullptr, native.c_str(), params.empty() ? nullptr : params.c_str(),
                      folder.empty() || !folderExists(folder) ? nullptr : folder.c_str(), SW_SHOWNORMAL));
    const int code = int(short(r & 0xFFFF));
    if (r > 32) {
        if (error)
            error->clear();
        // The result is as wide as a pointer but the caller gets an int cut to 16 bits. A success
        // of 0x10005 would be cut to 5 and look like an error, so 42 stands in for it.
        return code > 32 ? code : 42;
    }
    if (error) {
        const DWORD last = GetLastError();
        *error = native + ": " + (last ? errorText(last, native) : shellErrorText(int(r), native));
    }
    return int(r);
}

namespace {

// One argument of a command line, quoted by the rules splitCommandLine reads.
std::string quotedArgument(const std::string& arg)
{
    // An empty argument needs the quotes, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    std::size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes are literal except before a quote, where each is doubled and one more
        // escapes the quote. For a\"b the count is 1, so three backslashes are written before the
        // quote.
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

std::string commandLineOf(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& a : argv)
        line += (line.empty() ? "" : " ") + quotedArgument(a);
    return line;
}

// The environment block of this process with `extra` set.
std::string environmentBlock(const std::vector<std::pair<std::string, std::string>>& extra)
{
    std::string block;
    if (LPCH env = GetEnvironmentStringsA()) {
        // The block is a run of zero-terminated entries, and an empty entry ends it.
        for (const char* e = env; *e; e += std::strlen(e) + 1) {
            const std::string entry(e);
            bool replaced = false;
            // Names are compared without case, as Windows does. The "=" must follow at once, so a
            // new PATH does not remove PATHEXT.
            for (const auto& [name, value] : extra)
                if (entry.size() > name.size() && _strnicmp(entry.c_str(), name.c_str(), name.size()) == 0 &&
                    entry[name.size()] == '=')
                    replaced = true;
            if (!replaced)
                block += entry + '\0';
        }
        FreeEnvironmentStringsA(env);
    }
    for (const auto& [name, value] : extra)
        block += name + "=" + value + '\0';
    // The extra zero is the empty entry that ends the block.
    return block + '\0';
}

// Reads argv[0] without a test, so callers first make sure that it exists.
std::string folderOf(const ProgramStart& what)
{
    if (!what.folder.empty())
        return what.folder;
    const std::size_t sep = what.argv[0].find_last_of("\\/");
    return sep == std::string::npos ? std::string() : what.argv[0].substr(0, sep);
}

} // namespace

int startProgram(const ProgramStart& what, std::string* error)
{
    if (what.argv.empty() || what.argv[0].empty()) {
        if (error)
            *error = "no program given";
        return SE_ERR_FNF;
    }
    // CreateProcessA takes a writable buffer for the command line, so this string is not const.
    std::string line = commandLineOf(what.argv);
    std::string env = environmentBlock(what.environment);
    const std::string folder = folderOf(what);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // With the program named in the first parameter, the system neither searches the PATH nor
    // guesses where a name with spaces ends.
    if (!CreateProcessA(what.argv[0].c_str(), line.data(), nullptr, nullptr, FALSE, 0, env.data(),
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        const DWORD last = GetLastError();
        if (error)
            *error = what.argv[0] + ": " + errorText(last, what.argv[0]);
        // The codes match those of shellOpen, so callers can treat both alike. Other errors share
        // SE_ERR_FNF, and the text carries the real reason.
        return last == ERROR_PATH_NOT_FOUND  ? SE_ERR_PNF
               : last == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED
                                             : SE_ERR_FNF;
    }
    // Closing the handles does not end the program; it runs on and nobody waits for it here.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (error)
        error->clear();
    return 42;
}

ProgramRun runProgram(const ProgramStart& what, int timeoutSeconds)
{
    ProgramRun run;
    if (what.argv.empty() || what.argv[0].empty()) {
        run.error = "no program given";
        return run;
    }
    // TRUE makes both pipe ends inheritable, which the child needs for its output.
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) {
        run.error = errorText(GetLastError());
        return run;
    }
    // The read end stays with this process; the child has no use for a copy.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::string line = commandLineOf(what.argv);
    std::string env = environmentBlock(what.environment);
    const std::string folder = folderOf(what);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    PROCESS_INFORMATION pi{};
    const BOOL ok = CreateProcessA(what.argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                   env.data(), folder.empty() ? nullptr : folder.c_str(), &si, &pi);
    // Must happen before the reading starts: while this process holds a write end, ReadFile would
    // not report the end of the output and the loop would not finish.
    CloseHandle(writeEnd);
    if (!ok) {
        run.error = what.argv[0] + ": " + errorText(GetLastError(), what.argv[0]);
        CloseHandle(readEnd);
        return run;
    }
    run.started = true;
    char buf[4096];
    DWORD got = 0;
    // Reading goes on after the limit, because a child that writes into a full pipe would block.
    // The size is tested before a block is added, so the output can reach 65535 + 4096 = 69631
    // bytes.
    while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0)
        if (run.output.size() < 65536)
            run.output.append(buf, got);
    CloseHandle(readEnd);
    if (WaitForSingleObject(pi.hProcess, DWORD(timeoutSeconds) * 1000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        run.error = "it did not end within " + std::to_string(timeoutSeconds) + " seconds and was stopped";
    } else {
        DWORD code = 0;
        // Only a program that ended by itself sets exitCode; after a forced stop the reason is in
        // error.
        GetExitCodeProcess(pi.hProcess, &code);
        run.exitCode = int(code);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return run;
}

std::string findProgram(const std::string& name)
{
    char found[MAX_PATH];
    // The extension is added only to a name that has none. When the path does not fit, n is the
    // size needed, and the program counts as not found.
    const DWORD n = SearchPathA(nullptr, name.c_str(), ".exe", MAX_PATH, found, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(found, n) : std::string();
}

} // namespace plat
