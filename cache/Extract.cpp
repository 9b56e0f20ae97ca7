// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache/Cache.h"

#include "app/Launcher.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Text.h"

#include <algorithm>
#include <memory>

namespace sorv {

namespace {

constexpr const char* kCacheSection = "Cache";

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Creates every missing folder of `folder` (a path ending in a separator).
plat::Result makeFolders(const std::string& folder)
{
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && !isSeparator(folder[i]))
            continue;
        const std::string part = folder.substr(0, i);
        if (part.empty() || isSeparator(part.back()) || part.back() == ':' || plat::folderExists(part))
            continue;
        if (plat::Result r = plat::makeFolder(part); !r && !plat::folderExists(part))
            return plat::Result::failure("cannot create the folder '" + plat::toNative(part) + "': " + r.error);
    }
    return plat::Result::success();
}

// The native form of a folder, without a closing separator.
std::string nativeFolder(const std::string& folder)
{
    std::string n = plat::toNative(folder);
    while (n.size() > 1 && isSeparator(n.back()))
        n.pop_back();
    return n;
}

// True when both files can be read and hold the same bytes.
bool sameBytes(const std::string& a, const std::string& b)
{
    const auto x = plat::readFile(a);
    if (!x)
        return false;
    const auto y = plat::readFile(b);
    return y && *x == *y;
}

// Counts of one extraction run for its line in the log.
struct RunCount {
    int entries = 0, done = 0, dropped = 0, notDone = 0;
    void add(int status)
    {
        ++entries;
        if (status == cacheStatus::Copied || status == cacheStatus::Moved || status == cacheStatus::NotRemoved)
            ++done;
        else if (status == cacheStatus::Dropped)
            ++dropped;
        else
            ++notDone;
    }
    void log(bool del, bool stopped) const
    {
        plat::logLine(std::string("extraction") + (del ? " (moving)" : "") + ": " + std::to_string(entries) +
                      " entries, " + std::to_string(done) + " done, " + std::to_string(dropped) +
                      " dropped from the index, " + std::to_string(notDone) + " refused or not done" +
                      (stopped ? ", stopped" : ""));
    }
};

// A run over the selected rows shows its progress; Cancel stops it before
// the next row, and what is done so far is written as at any other end.
void extractRows(App& app, forms::Control& list, const std::string& folder, bool del)
{
    {
        CacheExtraction run(app, del);
        RunCount count;
        int removed = 0;
        const int rows = list.listCount();
        int total = 0;
        for (int i = 0; i < rows; ++i)
            total += list.selected(i) ? 1 : 0;
        const std::unique_ptr<forms::Progress> progress = app.dialogs.progress();
        progress->begin("Extracting cache packages", total);
        int done = 0;
        for (int i = 0; i < rows && !run.stopped(); ++i) {
            if (!list.selected(i))
                continue;
            if (!progress->step(list.item(i), done++))
                break;
            std::string destination = folder;
            const int status = run.entry(list.item(i), i - removed, destination);
            count.add(status);
            if (status == cacheStatus::Moved || status == cacheStatus::Dropped)
                ++removed;
        }
        progress->end();
        count.log(del, run.stopped() || count.entries < total);
    }
    loadCacheList(app, list);
}

} // namespace

std::string cacheExtension(const std::string& name)
{
    const std::size_t from = name.size() > 5 ? name.size() - 5 : 0;
    const std::size_t dot = name.find('.', from);
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string unsafeNameReason(const std::string& name)
{
    return std::string(plat::nameUnfitReason(name));
}

std::string folderOfPath(const std::string& path)
{
    const std::size_t sep = path.find_last_of("\\/");
    if (sep == std::string::npos)
        return plat::currentFolder() + "\\";
    return path.substr(0, sep + 1);
}

UnfitName unfitFolderName(const std::string& folder)
{
    std::size_t from = 0;
    if (folder.size() >= 2 && folder[1] == ':' &&
        ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')))
        from = 2;
    while (from < folder.size()) {
        std::size_t end = folder.find_first_of("\\/", from);
        if (end == std::string::npos)
            end = folder.size();
        const std::string name = folder.substr(from, end - from);
        if (!name.empty()) {
            if (const std::string_view why = plat::nameUnfitReason(name); !why.empty())
                return {name, std::string(why)};
        }
        from = end + 1;
    }
    return {};
}

// ------------------------------------------------------------ one run

CacheExtraction::CacheExtraction(App& app, bool del) : app_(app), del_(del)
{
    if (!app_.cacheIndex)
        app_.cacheIndex = std::make_unique<CCfgIO>();
}

CacheExtraction::~CacheExtraction()
{
    finish();
}

void CacheExtraction::finish()
{
    if (dirty_ && !stopped_) {
        const std::string path = cacheFolder(app_);
        try {
            app_.cacheIndex->writeCfg("Cache.ini", path);
        } catch (const CfgWriteError& e) {
            stopped_ = true;
            pendingDeletes_.clear();
            app_.msg("Unable to write the cache index '" + e.path() + "':\r\n" + e.reason() +
                         "\r\n\r\nThe extraction stops here. The cache files of the packages extracted since the "
                         "last write of the index are kept.",
                     forms::mb::Exclamation);
            return;
        }
    }
    dirty_ = false;
    // Only now that Cache.ini no longer names them.
    std::vector<std::string> files;
    files.swap(pendingDeletes_);
    for (const std::string& source : files)
        if (plat::Result gone = plat::deleteFile(source); !gone)
            app_.msg("Unable to delete the cache file '" + plat::toNative(source) + "':\r\n" + gone.error,
                     forms::mb::Exclamation);
}

int CacheExtraction::msg(const std::string& text, unsigned style)
{
    // Whatever the user is asked or told, the disk holds what is done so far.
    finish();
    if (stopped_)
        return forms::mb::No; // the run has ended with the failure's message
    return app_.msg(text, style);
}

// Removes the entry's key from the index; false (after the message) when
// the key is not in it.
bool CacheExtraction::removeEntry(const std::string& name, const std::string& key)
{
    if (!app_.cacheIndex->valueDel(kCacheSection, key)) {
        msg("Unable to remove the entry '" + name + "' from the ini file.", forms::mb::OkOnly);
        return false;
    }
    dirty_ = true;
    return true;
}

int CacheExtraction::entry(const std::string& name, int position, std::string& destination)
{
    using namespace cacheStatus;
    if (stopped_)
        return Nothing;
    CCfgIO& settings = app_.settings;
    const int mapSize = settings.sectionLen(kSecExtensions);
    if (mapSize == 0) {
        msg(std::string("No Cache destinations folders defined in Sorv.ini\r\n"
                        "Please add definitions under [") +
                kSecExtensions + "] or reset the cfg file.\r\n",
            forms::mb::Exclamation | forms::mb::OkOnly);
        return Nothing;
    }

    const std::string ext = cacheExtension(name);
    std::string mapFolder;
    for (int i = 1; i <= mapSize; ++i) {
        if (settings.fieldGetIdx(kSecExtensions, i) == ext) {
            mapFolder = settings.getValueIdx(kSecExtensions, i);
            break;
        }
    }
    if (!mapFolder.empty() && !isSeparator(mapFolder.back()))
        mapFolder += '\\';
    const bool fromMap = destination.empty();
    if (fromMap)
        destination = extractionBaseFolder(app_, mapFolder) + mapFolder;

    const CCfgIO& index = *app_.cacheIndex;
    const std::string key = index.fieldGetIdx(kCacheSection, position + 1);
    const std::string file = index.getValueIdx(kCacheSection, position + 1);

    // Names in Cache.ini come from the servers the game downloaded from:
    // they must stay names inside their folders. The key names the cache
    // file; the file name matters only for a copy.
    auto refused = [&](const char* what, const std::string& text) {
        const std::string why = unsafeNameReason(text);
        if (why.empty())
            return false;
        plat::logLine("cache entry refused: " + name + ": its " + what + " is unsafe (" + why + ")");
        msg("The cache entry '" + name + "' is not extracted: its " + what + " is unsafe (" + why + ").",
            forms::mb::Exclamation);
        return true;
    };
    if (refused("cache key", key))
        return Nothing;

    const std::string cacheFolder = sorv::cacheFolder(app_);
    const std::string source = cacheFolder + key + ".uxx";

    if (!plat::fileExists(source)) {
        if (msg("The file '" + name +
                    "' specified in the cache doesn't exists\r\n\r\n"
                    "Remove the unreferenced entry from the cache.ini list?",
                forms::mb::YesNo | forms::mb::Information) != forms::mb::Yes)
            return Nothing;
        if (!removeEntry(name, key))
            return NotRemoved;
        return Dropped;
    }

    if (refused("file name", file))
        return Nothing;
    const std::string target = destination + file;

    auto failed = [&](const std::string& why) {
        plat::logLine("cache copy failed: " + plat::toNative(source) + " to " + plat::toNative(target) + ": " + why);
        msg("Unable to copy '" + plat::toNative(source) + "' to '" + plat::toNative(target) + "':\r\n" + why,
            forms::mb::Exclamation);
        return Nothing;
    };
    if (plat::Result r = fromMap ? makeFolders(destination) : plat::Result::success(); !r)
        return failed(r.error);
    // The cache folder holds the only copies of the packages and their index.
    // Two spellings of one folder (letter case, links) are one folder.
    const std::string resolved = plat::resolvedPath(destination);
    if (nativeFolder(destination) == nativeFolder(cacheFolder) ||
        (!resolved.empty() && resolved == plat::resolvedPath(cacheFolder)))
        return failed("the target lies in the cache folder");

    const std::string nativeTarget = plat::toNative(target);
    const bool targetExists = plat::fileModificationTime(target).has_value();
    bool copy = true;
    if (targetExists && !plat::folderExists(target)) {
        if (sameBytes(source, target)) {
            copy = false; // already there
        } else if (std::find(movedTargets_.begin(), movedTargets_.end(), nativeTarget) != movedTargets_.end()) {
            msg("The cache entry '" + name + "' is not extracted: '" + nativeTarget +
                    "' holds another package of the same name, moved there by this extraction.\r\n"
                    "The entry and its cache file stay in the cache.",
                forms::mb::Exclamation);
            return Nothing;
        } else if (msg("The file '" + nativeTarget + "' already exists and differs from the cached package '" + name +
                           "'.\r\n\r\nReplace it with the cached package?\r\n\r\n"
                           "Yes replaces the file. No keeps it, and the cache entry and its cache file stay.",
                       forms::mb::YesNo | forms::mb::Exclamation | forms::mb::DefaultButton2) != forms::mb::Yes) {
            return Nothing;
        }
    }
    if (copy) {
        if (plat::Result r = plat::copyFile(source, target); !r)
            return failed(r.error);
    }
    if (!del_)
        return Copied;
    if (!removeEntry(name, key))
        return NotRemoved;
    pendingDeletes_.push_back(source);
    movedTargets_.push_back(nativeTarget);
    return Moved;
}

int extractCacheEntry(App& app, const std::string& name, int position, std::string& destination, bool del)
{
    CacheExtraction run(app, del);
    return run.entry(name, position, destination);
}

void extractCacheKeys(App& app, const std::vector<std::string>& keys, bool del)
{
    forms::Control& list = app.main->ctl("lstCache");
    loadCacheList(app, list);
    {
        CacheExtraction run(app, del);
        RunCount count;
        for (const std::string& key : keys) {
            if (run.stopped() || !app.cacheIndex)
                break;
            const CCfgIO& index = *app.cacheIndex;
            const int n = index.sectionLen(kCacheSection);
            int position = 0;
            for (int i = 1; i <= n && !position; ++i)
                if (plat::equalsNoCase(index.fieldGetIdx(kCacheSection, i), key))
                    position = i;
            if (!position)
                continue;
            std::string destination;
            count.add(run.entry(index.getValueIdx(kCacheSection, position), position - 1, destination));
        }
        count.log(del, run.stopped());
    }
    loadCacheList(app, list);
}

void extractSelected(App& app, forms::Control& list, bool del)
{
    extractRows(app, list, "", del);
}

void extractSelectedTo(App& app, forms::Control& list, const std::string& path, bool del)
{
    const std::string folder = folderOfPath(path);
    if (const UnfitName bad = unfitFolderName(folder); !bad.name.empty()) {
        app.msg("Nothing is extracted to '" + folder + "': the folder name '" + bad.name +
                    "' cannot be used, because " + bad.reason + ".",
                forms::mb::Exclamation);
        return;
    }
    extractRows(app, list, folder, del);
}

} // namespace sorv
