// SPDX-License-Identifier: GPL-3.0-or-later
// Many files placed into a few folders in one go (an extraction run). Paths
// are in the settings' form, as everywhere in the platform interface.
#pragma once

#include "platform/Platform.h"

#include <memory>
#include <string>
#include <vector>

namespace plat {

// Each folder a batch touches is listed once: names in it are matched
// without regard to case from that listing (as toNative matches them), and
// the temporaries `.<name>.<pid>-<n>.tmp` that ended processes left in it
// are removed then. A copy writes its data to a temporary beside the target
// at once; the placements wait for commit(), which flushes the data of every
// waiting file, gives each its name in the order they came, then flushes
// each folder that changed. The batch commits by itself when many wait and
// when it ends. A target is never replaced when it is a folder or read-only
// (the reasons copyFile gives).
class FileBatch {
public:
    FileBatch();
    ~FileBatch(); // commit(); its failures are dropped
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // The native path of `path`, as toNative gives it.
    std::string nativeOf(const std::string& path);

    enum class Kind { Missing, File, Folder, Other };
    // What the path names now (a link counts as what it points to); a
    // waiting placement does not count until it is committed.
    Kind kind(const std::string& path);
    // As fileExists: a regular file that can be opened for reading.
    bool fileExists(const std::string& path);
    // True while a placement onto this target waits for commit().
    bool waits(const std::string& to);

    // Creates every missing folder of `folder` (settings' form, ending in a
    // separator or not). The folders made are added to `made`, outermost
    // first, so that removeFolders can take them away again.
    Result makeFolders(const std::string& folder, std::vector<std::string>& made);
    // Removes these folders (as makeFolders reported them) when empty,
    // innermost first.
    void removeFolders(const std::vector<std::string>& made);

    // Copies `from` to `to`, replacing `to` at commit(); the copy keeps the
    // source's permission bits and modification time. A failure leaves
    // nothing behind; `noSpace` tells a full disk.
    Result copy(const std::string& from, const std::string& to);
    // Renames `from` over `to` at commit() when both lie on one file system;
    // `renamed` false (and nothing done) when they do not.
    Result move(const std::string& from, const std::string& to, bool& renamed);

    struct Failure {
        std::string from, to; // as given to copy or move
        Result result;
    };
    // Places every waiting file; the placements that failed (their
    // temporaries removed, a moved file left where it was).
    std::vector<Failure> commit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace plat
