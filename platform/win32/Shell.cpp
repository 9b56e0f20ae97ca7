// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows shell: ShellExecuteA with the default verb.
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

#include <shellapi.h>

namespace plat {

using namespace win32;

namespace {

// The reason of a result of 32 or below, by the shell's own codes, about
// the file given.
std::string shellErrorText(int code, const std::string& file)
{
    // Most shell codes are turned into the Win32 error of the same meaning, so that the system's
    // own message can name the file.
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

int shellOpen(const std::string& file, const std::string& params, std::string* error)
{
    if (file.empty()) {
        if (error)
            *error = "no file given";
        return SE_ERR_FNF;
    }
    // Clears any code left by an earlier call. A zero after the failure then means that the shell
    // set none, and shellErrorText explains the result instead.
    SetLastError(0);
    const INT_PTR r = reinterpret_cast<INT_PTR>(ShellExecuteA(
        nullptr, nullptr, toNative(file).c_str(), params.empty() ? nullptr : params.c_str(), nullptr, SW_SHOWNORMAL));
    // Success is judged on the whole result, but the caller gets its low 16 bits as a signed
    // number. A result of 0x10005 would come out as 5 and look like a failure, so 42 is returned
    // in its place.
    const int code = int(short(r & 0xFFFF));
    if (r > 32) {
        if (error)
            error->clear();
        return code > 32 ? code : 42;
    }
    if (error) {
        // Read before anything else is called, since another system call could replace the code.
        const DWORD last = GetLastError();
        const std::string native = toNative(file);
        *error = native + ": " + (last ? errorText(last, native) : shellErrorText(int(r), native));
    }
    return int(r);
}

} // namespace plat
