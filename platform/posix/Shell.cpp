// SPDX-License-Identifier: GPL-3.0-or-later
// The shell stand-in: links and documents go to the desktop's opener,
// programs are started directly (never through a shell), detached so that
// no child is left to reap.
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Opens files and starts programs in two modes. In the detached mode shellOpen and startProgram go
// through start to spawnDetached, which forks twice and learns only whether the exec worked. In
// the attached mode runProgram forks once, stays the parent and collects the output under a time
// limit. Both modes build the argument and environment arrays before forking and hear of a failed
// exec through a close-on-exec pipe. The code keeps no state of its own between calls; it reads
// the process environment anew for each start.
extern char** environ;

namespace plat {

using namespace posix;

namespace {

// Results in the shell's convention.
constexpr int kStarted = 42;
// The failure codes all lie at or below 32, the range ShellExecute uses for errors, and kStarted
// lies above it, so a caller can tell them apart by size.
constexpr int kOutOfResources = 8;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kBadFormat = 11;
constexpr int kNoAssociation = 31;

// Maps an errno value to the nearest shell code; a value without a case of its own, such as
// EISDIR, becomes kNoAssociation.
int shellCodeOf(int err)
{
    switch (err) {
    case ENOENT:
    case ELOOP:
    case ENAMETOOLONG: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM: return kAccessDenied;
    case ENOEXEC: return kBadFormat;
    case ENOMEM:
    case EAGAIN:
    case E2BIG: return kOutOfResources;
    default: return kNoAssociation;
    }
}

bool isLink(const std::string& file)
{
    if (equalsNoCase(std::string_view(file).substr(0, 7), "mailto:"))
        return true;
    // A scheme of two or more characters followed by "://"; one letter and
    // a colon is a drive.
    auto colon = file.find("://");
    if (colon == std::string::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = file[i];
        bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                  (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return false;
    }
    return true;
}

bool isWindowsProgram(const std::string& file)
{
    // Searching for a dot or a separator together finds whichever comes last, so in "dir.exe/tool"
    // the slash wins and the folder's extension is not taken for the file's.
    auto dot = file.find_last_of(".\\/");
    if (dot == std::string::npos || file[dot] != '.')
        return false;
    std::string ext = lowerAscii(file.substr(dot + 1));
    return ext == "exe" || ext == "com" || ext == "bat";
}

// Matches the bare name only; an editor given with a folder is handled like any other program.
bool isTextEditor(const std::string& file)
{
    return equalsNoCase(file, "notepad") || equalsNoCase(file, "notepad.exe");
}

// The environment of a started program: this process's, with `extra`
// set (replacing a variable of the same name).
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        // The '=' must follow the name directly, so an extra PATH replaces "PATH=/bin" but leaves
        // "PATHEXT=x" alone. The size test keeps the index inside the entry.
        for (const auto& [name, value] : extra)
            if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
                replaced = true;
        if (!replaced)
            env.emplace_back(entry);
    }
    for (const auto& [name, value] : extra)
        env.push_back(name + "=" + value);
    return env;
}

// Builds the null-terminated array execve expects. The pointers borrow from `texts`, which must
// outlive the result and stay unchanged.
std::vector<char*> pointersOf(const std::vector<std::string>& texts)
{
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (const auto& t : texts)
        out.push_back(const_cast<char*>(t.c_str()));
    out.push_back(nullptr);
    return out;
}

// Starts argv[0] with the arguments in `folder`, detached: an intermediate
// child starts the program in a new session and exits at once, so the
// program belongs to init and never becomes our zombie. A close-on-exec
// pipe tells whether entering the folder and the exec itself worked. 0 or
// the errno value of the failure.
int spawnDetached(const std::vector<std::string>& argv, const std::string& folder,
                  const std::vector<std::pair<std::string, std::string>>& extraEnv)
{
    // Everything that allocates is done before the fork, because the child may not use the heap
    // safely if another thread held its lock at that moment.
    std::vector<char*> args = pointersOf(argv);
    const std::vector<std::string> envTexts = environmentWith(extraEnv);
    std::vector<char*> envp = pointersOf(envTexts);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    pid_t child = ::fork();
    if (child < 0) {
        int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return err;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::close(report[0]);
        ::setsid();
        pid_t program = ::fork();
        if (program < 0) {
            int err = errno;
            (void)!::write(report[1], &err, sizeof err);
            ::_exit(1);
        }
        if (program > 0)
            ::_exit(0);
        // A blocked signal mask and ignored signals survive an exec, so they are put back to the
        // defaults the new program expects.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGCHLD, SIG_DFL);
        int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            // If standard input was closed, open itself returns descriptor 0, and closing it here
            // would take the input away again.
            if (null != STDIN_FILENO)
                ::close(null);
        }
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            int err = errno;
            (void)!::write(report[1], &err, sizeof err);
            ::_exit(127);
        }
        ::execve(args[0], args.data(), envp.data());
        int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    // The parent's write end had to be closed first, or this read would never see the end of the
    // pipe. A successful exec closes the last copy, so read returns 0 and err stays 0; a failure
    // delivers one whole int.
    int err = 0;
    ssize_t got;
    do
        got = ::read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // Reaps the intermediate child, which exits right after its own fork, so this wait is short.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return got == ssize_t(sizeof err) ? err : 0;
}

int fail(int code, const std::string& why, std::string* error)
{
    if (error)
        *error = why;
    return code;
}

// Turns the errno value of spawnDetached into a shell code and a message, and clears an old
// message on success.
int start(const std::vector<std::string>& argv, std::string* error, const std::string& folder = "",
          const std::vector<std::pair<std::string, std::string>>& extraEnv = {})
{
    if (int err = spawnDetached(argv, folder, extraEnv)) {
        // The pipe carries only a number, not which step failed, so the folder is looked at again
        // to decide whether it or the program is named in the message.
        struct stat st {};
        if (!folder.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return fail(shellCodeOf(err), folder + ": " + errnoText(err), error);
        return fail(shellCodeOf(err), argv[0] + ": " + errnoText(err), error);
    }
    if (error)
        error->clear();
    return kStarted;
}

int openWithDesktop(const std::string& what, std::string* error)
{
    std::string opener = findOnPath("xdg-open");
    if (opener.empty())
        return fail(kNoAssociation, "xdg-open is not on the PATH", error);
    // `what` travels as one argument and needs no quoting. kStarted here means that the opener was
    // started, not that it could open the document.
    return start({opener, what}, error);
}

// A program or script that has lost its execute permission is refused,
// not handed to the desktop as a document.
bool looksLikeProgram(const std::string& native)
{
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char head[4] = {};
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape. Two bytes are enough to recognise a script's "#!".
    return (n == 4 && std::memcmp(head,
                                  "\x7f"
                                  "ELF",
                                  4) == 0) ||
           (n >= 2 && head[0] == '#' && head[1] == '!');
}

// Strips outer blanks, then one pair of quotes; blanks inside the quotes stay. A lone quote is
// both front and back, so the length test leaves it as it is.
std::string unquoted(std::string text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t b = 0;
    while (b < text.size() && blank(text[b]))
        ++b;
    text.erase(0, b);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

} // namespace

bool startsThroughWine(const std::string& program)
{
    return isWindowsProgram(program) && !findOnPath("wine").empty();
}

// Tries the cases from the most specific to the most general: link, text editor, folder, Windows
// program, native executable, and last a document for the desktop. The order matters, since each
// later case relies on the earlier ones having returned.
int shellOpen(const std::string& file, const std::string& params, std::string* error)
{
    if (file.empty())
        return fail(kFileNotFound, "no file given", error);
    if (isLink(file))
        return openWithDesktop(file, error);
    if (isTextEditor(file)) {
        std::string document = unquoted(params);
        if (document.empty())
            return fail(kFileNotFound, "no file to edit", error);
        return openWithDesktop(toNative(document), error);
    }

    std::string native = toNative(file);
    struct stat st {};
    // The path as given is tried first, so a file in the current folder wins over one of the same
    // name on the PATH.
    if (::stat(native.c_str(), &st) != 0 && file.find_first_of("/\\") == std::string::npos) {
        // A bare program name is looked up on the PATH, as the shell does.
        std::string found = findOnPath(file);
        if (!found.empty()) {
            native = found;
            ::stat(native.c_str(), &st);
        }
    }
    // The stat is repeated so that errno belongs to the final path and not to the PATH search in
    // between.
    if (::stat(native.c_str(), &st) != 0) {
        const int err = errno;
        struct stat parent {};
        int code = shellCodeOf(err);
        // ENOENT does not say which part is missing: for "/games/x" the code is 2 when /games
        // exists and 3 when it does not.
        if (err == ENOENT && ::stat(parentOf(native).c_str(), &parent) != 0)
            code = kPathNotFound; // the folder is missing too
        return fail(code, native + ": " + errnoText(err), error);
    }
    if (S_ISDIR(st.st_mode))
        return openWithDesktop(native, error);

    std::vector<std::string> args = splitCommandLine(params);
    const bool executable = S_ISREG(st.st_mode) && ::access(native.c_str(), X_OK) == 0;
    // Tested before the execute bit, so a Windows program goes to Wine whenever Wine is found.
    // Without Wine, one that has the bit is still started directly.
    if (isWindowsProgram(file)) {
        std::string wine = findOnPath("wine");
        if (!wine.empty()) {
            // Wine takes a drive path as it is and finds the names itself.
            const bool drivePath = file.size() >= 2 && file[1] == ':';
            args.insert(args.begin(), {wine, drivePath ? file : native});
            return start(args, error, parentOf(native));
        }
        if (!executable)
            return fail(kNoAssociation, native + ": wine is not on the PATH", error);
    }
    if (executable) {
        args.insert(args.begin(), native);
        return start(args, error, parentOf(native));
    }
    if (looksLikeProgram(native))
        return fail(kAccessDenied, native + ": " + errnoText(EACCES), error);
    // A document: the desktop's application for its type opens it.
    return openWithDesktop(native, error);
}

// Takes argv[0] as a native path, with no PATH search, link handling or Wine. Checking it before
// the fork gives a precise message for a folder or a missing execute permission.
int startProgram(const ProgramStart& what, std::string* error)
{
    if (what.argv.empty() || what.argv[0].empty())
        return fail(kFileNotFound, "no program given", error);
    const std::string& program = what.argv[0];
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0)
        return fail(shellCodeOf(errno), program + ": " + errnoText(errno), error);
    if (S_ISDIR(st.st_mode))
        return fail(kAccessDenied, program + ": " + errnoText(EISDIR), error);
    if (::access(program.c_str(), X_OK) != 0)
        return fail(kAccessDenied, program + ": " + errnoText(EACCES), error);
    return start(what.argv, error, what.folder.empty() ? parentOf(program) : what.folder, what.environment);
}

// Leaves one of three results: `started` false with an error, `started` true with an error after a
// timeout, or `started` true with an exit code.
ProgramRun runProgram(const ProgramStart& what, int timeoutSeconds)
{
    ProgramRun run;
    if (what.argv.empty() || what.argv[0].empty()) {
        run.error = "no program given";
        return run;
    }
    std::vector<char*> args = pointersOf(what.argv);
    const std::vector<std::string> envTexts = environmentWith(what.environment);
    std::vector<char*> envp = pointersOf(envTexts);
    const std::string folder = what.folder.empty() ? parentOf(what.argv[0]) : what.folder;

    // Two pipes keep the exec error apart from the program's own output. The dup2 copies on stdout
    // and stderr lack the close-on-exec flag and survive the exec, while the originals close.
    int out[2], report[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        run.error = errnoText(errno);
        return run;
    }
    if (::pipe2(report, O_CLOEXEC) != 0) {
        run.error = errnoText(errno);
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        run.error = errnoText(errno);
        for (int fd : {out[0], out[1], report[0], report[1]})
            ::close(fd);
        return run;
    }
    // The child leads a process group of its own, so that a timeout can stop it together with the
    // helpers it started in that group.
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        int err = 0;
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            err = errno;
        if (err == 0) {
            ::execve(args[0], args.data(), envp.data());
            err = errno;
        }
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(report[1]);
    int err = 0;
    ssize_t got;
    do
        got = ::read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    const bool execFailed = got == ssize_t(sizeof err);

    // Reads the output until the program closes it or the time is up.
    const std::time_t deadline = std::time(nullptr) + timeoutSeconds;
    bool timedOut = false;
    char buf[4096];
    for (;;) {
        const std::time_t now = std::time(nullptr);
        if (now >= deadline) {
            timedOut = true;
            break;
        }
        struct pollfd p {
            out[0], POLLIN, 0
        };
        // The wait is only the time left until the deadline, so a signal or a trickle of output
        // does not extend the limit.
        const int ready = ::poll(&p, 1, int(deadline - now) * 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means the time ran out; a negative value is a failure of poll, which ends the
        // reading without counting as a timeout.
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the output comes when the last holder of the pipe closes it, which can be a
        // helper that outlives the program.
        if (n <= 0)
            break;
        // Past the limit the output is still read but dropped, so the program does not block on a
        // full pipe. The test comes before the append, so the text can reach 65535 + 4096 bytes.
        if (run.output.size() < 65536)
            run.output.append(buf, std::size_t(n));
    }
    ::close(out[0]);
    if (timedOut)
        ::kill(-child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (execFailed) {
        struct stat st {};
        const bool noFolder = !folder.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode));
        run.error = (noFolder ? folder : what.argv[0]) + ": " + errnoText(err);
        return run;
    }
    run.started = true;
    if (timedOut) {
        run.error = "it did not end within " + std::to_string(timeoutSeconds) + " seconds and was stopped";
        return run;
    }
    // A normal exit gives its own status; death by a signal gives 128 plus its number, as shells
    // do, so SIGKILL (9) becomes 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return run;
}

std::string findProgram(const std::string& name)
{
    return findOnPath(name);
}

} // namespace plat
