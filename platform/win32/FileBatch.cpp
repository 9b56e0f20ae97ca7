// SPDX-License-Identifier: GPL-3.0-or-later
// Batched placement of files on Windows: the file system matches names
// without regard to case and each copy is flushed by the system's own move,
// so every placement happens at once and a commit has nothing left to do.
#include "platform/FileBatch.h"
#include "platform/win32/Win32.h"

namespace plat {

using namespace win32;

namespace {

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

DWORD attributesOf(const std::string& native)
{
    return GetFileAttributesA(native.c_str());
}

// Builds a failure from a system error code. `noSpace` is set for both codes that mean a full
// disk, so that callers can tell that case without reading the text.
Result failed(DWORD code, const std::string& subject = {})
{
    Result r = Result::failure(resultText(code, subject));
    r.noSpace = code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
    return r;
}

} // namespace

// Empty, as nothing is kept from one call to the next.
struct FileBatch::Impl {};

FileBatch::FileBatch() : impl_(std::make_unique<Impl>())
{
}

// Defined here, where Impl is a complete type, as the unique_ptr needs that to delete it.
FileBatch::~FileBatch() = default;

std::string FileBatch::nativeOf(const std::string& path)
{
    return toNative(path);
}

// Any path whose attributes cannot be read counts as Missing, whatever the reason.
FileBatch::Kind FileBatch::kind(const std::string& path)
{
    const DWORD a = attributesOf(toNative(path));
    if (a == INVALID_FILE_ATTRIBUTES)
        return Kind::Missing;
    if (a & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::Folder;
    return a & FILE_ATTRIBUTE_DEVICE ? Kind::Other : Kind::File;
}

bool FileBatch::fileExists(const std::string& path)
{
    return plat::fileExists(path);
}

bool FileBatch::waits(const std::string&)
{
    return false;
}

// Creates each missing level from the outermost in. For "C:\a\b" the prefixes tried are "C:"
// (skipped as a bare drive), "C:\a" and "C:\a\b". A prefix that ends in a separator, from a
// leading, doubled or trailing one, is skipped too.
Result FileBatch::makeFolders(const std::string& folder, std::vector<std::string>& made)
{
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && !isSeparator(folder[i]))
            continue;
        const std::string part = folder.substr(0, i);
        if (part.empty() || isSeparator(part.back()) || part.back() == ':')
            continue;
        const std::string native = toNative(part);
        const DWORD a = attributesOf(native);
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (!CreateDirectoryA(native.c_str(), nullptr)) {
            const DWORD err = GetLastError();
            const DWORD now = attributesOf(native);
            // The folder appeared between the check and the call. That is fine, but it is not
            // added to `made`, so removeFolders will not take away a folder that this call did not
            // create.
            if (err == ERROR_ALREADY_EXISTS && now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            Result r = failed(err, native);
            r.error = "cannot create the folder '" + native + "': " + r.error;
            return r;
        }
        // Outermost first, the order removeFolders relies on. After a failure the list still holds
        // what was created up to then.
        made.push_back(native);
    }
    return Result::success();
}

void FileBatch::removeFolders(const std::vector<std::string>& made)
{
    // Deepest first, since a folder must be empty to be removed. Once one stays, its parents are
    // not empty either, so the loop stops.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (!RemoveDirectoryA(it->c_str()))
            break;
}

Result FileBatch::copy(const std::string& from, const std::string& to)
{
    Result r = copyFile(from, to);
    // copyFile hands back text and no code, so a full disk is recognised by comparing with the
    // text of the two codes.
    if (!r)
        r.noSpace = r.error == resultText(ERROR_DISK_FULL) || r.error == resultText(ERROR_HANDLE_DISK_FULL);
    return r;
}

Result FileBatch::move(const std::string& from, const std::string& to, bool& renamed)
{
    // Success with `renamed` still false means that nothing was moved and the caller has to copy.
    renamed = false;
    const std::string src = toNative(from), dst = toNative(to);
    const DWORD s = attributesOf(src);
    if (s == INVALID_FILE_ATTRIBUTES)
        return failed(GetLastError(), src);
    if (s & FILE_ATTRIBUTE_DIRECTORY)
        return failed(ERROR_ACCESS_DENIED, src);
    const DWORD d = attributesOf(dst);
    if (d != INVALID_FILE_ATTRIBUTES) {
        if (d & FILE_ATTRIBUTE_DIRECTORY)
            return failed(ERROR_ACCESS_DENIED, dst);
        if (d & FILE_ATTRIBUTE_READONLY)
            return failed(ERROR_FILE_READ_ONLY);
    }
    // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails with
    // ERROR_NOT_SAME_DEVICE instead of turning into a copy inside the system.
    if (MoveFileExA(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        renamed = true;
        return Result::success();
    }
    const DWORD err = GetLastError();
    if (err == ERROR_NOT_SAME_DEVICE)
        return Result::success(); // another volume: the caller copies
    return failed(err, dst);
}

std::vector<FileBatch::Failure> FileBatch::commit()
{
    return {};
}

} // namespace plat
