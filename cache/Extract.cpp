// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache/Cache.h"

#include "app/Launcher.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Text.h"

#include <memory>

namespace sorv {

namespace {

// Copies packages out of the game's cache folder and, for a move, takes them out of the cache. The
// entry points turn list rows or keys into positions in app.cacheIndex and pass them one by one to
// CacheExtraction::entry(). That call copies at once but removes entries only in memory and queues
// the cache files; finish() then writes Cache.ini and deletes the queued files, in that order.
// Messages of a run go through msg(), which finishes first. The run must be destroyed before
// loadCacheList replaces the index it works on.
constexpr const char* kCacheSection = "Cache";

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The native form of a folder, without a closing separator.
std::string nativeFolder(const std::string& folder)
{
    std::string n = plat::toNative(folder);
    // One character is always left, so the root "/" does not become empty.
    while (n.size() > 1 && isSeparator(n.back()))
        n.pop_back();
    return n;
}

// True when both files can be read and hold the same bytes.
bool sameBytes(const std::string& a, const std::string& b)
{
    // A file that cannot be read counts as different, so entry() asks before replacing such a
    // target and does not take it as already copied.
    const auto x = plat::readFile(a);
    if (!x)
        return false;
    const auto y = plat::readFile(b);
    return y && *x == *y;
}

// Counts of one extraction run for its line in the log.
struct RunCount {
    int entries = 0, done = 0, dropped = 0, notDone = 0;
    void add(EntryOutcome o)
    {
        ++entries;
        if (o == EntryOutcome::Copied || o == EntryOutcome::Moved || o == EntryOutcome::NotRemoved)
            ++done;
        else if (o == EntryOutcome::Dropped)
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

// One entry of a run: its row text and its position in the index now.
struct RunItem {
    std::string name;
    int position = 0;
};

// A run shows its progress; Cancel stops it before the next entry, and
// what is done so far is written as at any other end. `next` gives the
// entries one by one, told how the last one ended; false when none is left.
template <class Next> void runWithProgress(App& app, bool del, int total, const std::string& destination, Next next)
{
    CacheExtraction run(app, del);
    RunCount count;
    const std::unique_ptr<forms::Progress> progress = app.dialogs.progress();
    progress->begin("Extracting cache packages", total);
    int done = 0;
    RunItem item;
    EntryOutcome last = EntryOutcome::Nothing;
    while (!run.stopped() && next(last, item)) {
        if (!progress->step(item.name, done++))
            break;
        last = run.entry(item.name, item.position, destination);
        count.add(last);
    }
    progress->end();
    count.log(del, run.stopped() || count.entries < total);
}

bool leftTheIndex(EntryOutcome o)
{
    return o == EntryOutcome::Moved || o == EntryOutcome::Dropped;
}

void extractRows(App& app, forms::Control& list, const std::string& folder, bool del)
{
    const int rows = list.listCount();
    int total = 0;
    for (int i = 0; i < rows; ++i)
        total += list.selected(i) ? 1 : 0;
    int row = -1;
    int removed = 0;
    runWithProgress(app, del, total, folder, [&](EntryOutcome last, RunItem& item) {
        if (row >= 0 && leftTheIndex(last))
            ++removed;
        while (++row < rows && !list.selected(row)) {
        }
        if (row >= rows)
            return false;
        item = {list.item(row), row - removed};
        return true;
    });
    loadCacheList(app, list);
}

} // namespace

std::string cacheExtension(const std::string& name)
{
    // "Package.utx" gives "utx". The first dot of the last five characters decides, so "Map.v2.u"
    // gives "v2.u". A name of five characters or fewer is searched whole.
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
    // A bare file name has no folder part, so it means the current folder.
    if (sep == std::string::npos)
        return plat::currentFolder() + "\\";
    return path.substr(0, sep + 1);
}

UnfitName unfitFolderName(const std::string& folder)
{
    std::size_t from = 0;
    // The colon of a drive would otherwise be checked as part of a folder name.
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
        // Steps over the separator. Two in a row give an empty name, which is passed over, and a
        // path that ends in one ends the loop.
        from = end + 1;
    }
    return {};
}

// ------------------------------------------------------------ the plan

EntryPlan planEntry(const CCfgIO& settings, const CCfgIO& index, const ExtractionFolders& folders,
                    const std::string& name, int position, const std::string& destination)
{
    EntryPlan plan;
    const int mapSize = settings.sectionLen(kSecExtensions);
    if (mapSize == 0) {
        plan.noMap = true;
        return plan;
    }
    plan.fromMap = destination.empty();
    if (plan.fromMap) {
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
        plan.destination = folders.baseOf(mapFolder) + mapFolder;
    } else {
        plan.destination = destination;
    }
    plan.key = index.fieldGetIdx(kCacheSection, position + 1);
    plan.file = index.getValueIdx(kCacheSection, position + 1);
    // Names in Cache.ini come from the servers the game downloaded from:
    // they must stay names inside their folders. The key names the cache
    // file; the file name matters only for a copy.
    plan.keyUnfit = unsafeNameReason(plan.key);
    plan.fileUnfit = unsafeNameReason(plan.file);
    plan.source = folders.cache + plan.key + ".uxx";
    plan.target = plan.destination + plan.file;
    return plan;
}

// ------------------------------------------------------------ one run

CacheExtraction::CacheExtraction(App& app, bool del) : app_(app), del_(del)
{
    // The other methods use the index without checking for it. An empty one makes them find no
    // entries.
    if (!app_.cacheIndex)
        app_.cacheIndex = std::make_unique<CCfgIO>();
}

CacheExtraction::~CacheExtraction()
{
    // Every way out of a run ends here, a cancelled one too, so removals made so far reach the
    // disk without a call by the owner.
    finish();
}

void CacheExtraction::place()
{
    const std::vector<plat::FileBatch::Failure> failures = batch_.commit();
    for (const plat::FileBatch::Failure& f : failures) {
        app_.msg("Unable to copy '" + plat::toNative(f.from) + "' to '" + plat::toNative(f.to) + "':\r\n" +
                     f.result.error,
                 forms::mb::Exclamation);
        const auto it = waiting_.find(f.to);
        if (it == waiting_.end())
            continue;
        const Placed& p = it->second;
        --extracted_;
        if (p.moved) {
            // The entry left the index for nothing: it comes back (at the
            // end of its section), its cache file stays, and the run ends
            // here, since the rows no longer match the positions.
            app_.cacheIndex->setValue(kCacheSection, p.key, p.file);
            dirty_ = true;
            std::erase(pendingDeletes_, p.source);
            movedTargets_.erase(batch_.nativeOf(f.to));
            stopped_ = true;
        }
    }
    waiting_.clear();
}

void CacheExtraction::finish()
{
    place();
    if (dirty_ && !indexFailed_) {
        const std::string path = cacheFolder(app_);
        if (const plat::Result r = app_.cacheIndex->writeCfg("Cache.ini", path); !r) {
            indexFailed_ = stopped_ = true;
            pendingDeletes_.clear();
            app_.msg("Unable to write the cache index '" + CCfgIO::nativePath("Cache.ini", path) + "':\r\n" + r.error +
                         "\r\n\r\nThe extraction stops here. The index still names the packages moved since its "
                         "last write; nothing of them is lost.",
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
    if (indexFailed_)
        return forms::mb::No; // the run has ended with the failure's message
    return app_.msg(text, style);
}

// Removes the entry's key from the index; false (after the message) when
// the key is not in it.
bool CacheExtraction::removeEntry(const std::string& name, const std::string& key)
{
    // Changes the index in memory only; dirty_ makes the next finish() write it.
    if (!app_.cacheIndex->valueDel(kCacheSection, key)) {
        msg("Unable to remove the entry '" + name + "' from the ini file.", forms::mb::OkOnly);
        return false;
    }
    dirty_ = true;
    return true;
}

// The cache folder holds the only copies of the packages and their index.
// Two spellings of one folder (letter case, links) are one folder.
bool CacheExtraction::inCacheFolder(const std::string& destination, const std::string& cacheFolder)
{
    const auto known = cacheFolderOf_.find(destination);
    if (known != cacheFolderOf_.end())
        return known->second;
    const std::string resolved = plat::resolvedPath(destination);
    const bool inside = nativeFolder(destination) == nativeFolder(cacheFolder) ||
                        (!resolved.empty() && resolved == plat::resolvedPath(cacheFolder));
    if (!resolved.empty())
        cacheFolderOf_.emplace(destination, inside);
    return inside;
}

EntryOutcome CacheExtraction::entry(const std::string& name, int position, const std::string& destination)
{
    if (stopped_)
        return EntryOutcome::Nothing;
    if (folders_.cache.empty()) {
        folders_.cache = cacheFolder(app_);
        // Each folder of the extension map is looked at once per run.
        folders_.baseOf = [this, bases = std::unordered_map<std::string, std::string>()](
                              const std::string& rel) mutable -> std::string {
            auto it = bases.find(rel);
            if (it == bases.end())
                it = bases.emplace(rel, extractionBaseFolder(app_, rel)).first;
            return it->second;
        };
    }
    return act(name, planEntry(app_.settings, *app_.cacheIndex, folders_, name, position, destination));
}

EntryOutcome CacheExtraction::act(const std::string& name, const EntryPlan& plan)
{
    if (plan.noMap) {
        msg(std::string("No Cache destinations folders defined in Sorv.ini\r\n"
                        "Please add definitions under [") +
                kSecExtensions + "] or reset the cfg file.\r\n",
            forms::mb::Exclamation | forms::mb::OkOnly);
        return EntryOutcome::Nothing;
    }
    if (!plan.keyUnfit.empty())
        return refuse(name, "cache key", plan.keyUnfit);
    if (!batch_.fileExists(plan.source))
        return dropMissing(name, plan);
    if (!plan.fileUnfit.empty())
        return refuse(name, "file name", plan.fileUnfit);
    return placeEntry(name, plan);
}

EntryOutcome CacheExtraction::refuse(const std::string& name, const char* what, const std::string& why)
{
    plat::logLine("cache entry refused: " + name + ": its " + what + " is unsafe (" + why + ")");
    msg("The cache entry '" + name + "' is not extracted: its " + what + " is unsafe (" + why + ").",
        forms::mb::Exclamation);
    return EntryOutcome::Nothing;
}

// The cache file is missing: the user decides whether the entry goes.
EntryOutcome CacheExtraction::dropMissing(const std::string& name, const EntryPlan& plan)
{
    if (msg("The file '" + name +
                "' specified in the cache doesn't exists\r\n\r\n"
                "Remove the unreferenced entry from the cache.ini list?",
            forms::mb::YesNo | forms::mb::Information) != forms::mb::Yes)
        return EntryOutcome::Nothing;
    if (!removeEntry(name, plan.key))
        return EntryOutcome::NotRemoved;
    return EntryOutcome::Dropped;
}

// A failed placement: the folders made for it go again. A full disk ends
// the run with one message; the entries not reached stay as they are.
EntryOutcome CacheExtraction::fail(const EntryPlan& plan, const std::vector<std::string>& made, const plat::Result& r)
{
    batch_.removeFolders(made);
    plat::logLine("cache copy failed: " + plat::toNative(plan.source) + " to " + plat::toNative(plan.target) + ": " +
                  r.error);
    const std::string text = "Unable to copy '" + plat::toNative(plan.source) + "' to '" + plat::toNative(plan.target) +
                             "':\r\n" + r.error;
    if (!r.noSpace) {
        msg(text, forms::mb::Exclamation);
        return EntryOutcome::Nothing;
    }
    finish();
    stopped_ = true;
    if (indexFailed_)
        return EntryOutcome::Nothing;
    const std::string count = std::to_string(extracted_) + (extracted_ == 1 ? " entry was" : " entries were");
    app_.msg(text + "\r\n\r\nThe disk is full. The extraction stops here: " + count +
                 " extracted before it; the others are left as they are.",
             forms::mb::Exclamation);
    return EntryOutcome::Nothing;
}

// A target that exists is never replaced silently.
CacheExtraction::Existing CacheExtraction::existingTarget(const std::string& name, const EntryPlan& plan,
                                                          const std::string& nativeTarget)
{
    if (batch_.waits(plan.target))
        place(); // what is looked at below is on disk
    const plat::FileBatch::Kind kind = batch_.kind(plan.target);
    if (kind == plat::FileBatch::Kind::Missing || kind == plat::FileBatch::Kind::Folder)
        return Existing::None;
    if (sameBytes(plan.source, plan.target))
        return Existing::Same;
    if (movedTargets_.count(nativeTarget)) {
        msg("The cache entry '" + name + "' is not extracted: '" + nativeTarget +
                "' holds another package of the same name, moved there by this extraction.\r\n"
                "The entry and its cache file stay in the cache.",
            forms::mb::Exclamation);
        return Existing::Keep;
    }
    if (msg("The file '" + nativeTarget + "' already exists and differs from the cached package '" + name +
                "'.\r\n\r\nReplace it with the cached package?\r\n\r\n"
                "Yes replaces the file. No keeps it, and the cache entry and its cache file stay.",
            forms::mb::YesNo | forms::mb::Exclamation | forms::mb::DefaultButton2) != forms::mb::Yes)
        return Existing::Keep;
    return Existing::Replace;
}

EntryOutcome CacheExtraction::placeEntry(const std::string& name, const EntryPlan& plan)
{
    using enum EntryOutcome;
    std::vector<std::string> made; // folders made for this entry
    if (plan.fromMap) {
        if (plat::Result r = batch_.makeFolders(plan.destination, made); !r)
            return fail(plan, made, r);
    }
    if (inCacheFolder(plan.destination, folders_.cache))
        return fail(plan, made, plat::Result::failure("the target lies in the cache folder"));

    const std::string nativeTarget = batch_.nativeOf(plan.target);
    const Existing existing = existingTarget(name, plan, nativeTarget);
    if (existing == Existing::Keep)
        return Nothing;
    // A move renames the cache file into place where it can; the key must be
    // in the index for that, so that its removal cannot fail after it.
    const bool copy = existing != Existing::Same;
    bool renamed = false;
    if (copy) {
        plat::Result r;
        if (del_ && app_.cacheIndex->hasKey(kCacheSection, plan.key))
            r = batch_.move(plan.source, plan.target, renamed);
        if (r && !renamed)
            r = batch_.copy(plan.source, plan.target);
        if (!r)
            return fail(plan, made, r);
        waiting_[plan.target] = Placed{plan.key, plan.file, plan.source, del_, renamed};
    }
    ++extracted_;
    if (!del_)
        return Copied;
    if (!removeEntry(name, plan.key)) {
        if (copy)
            waiting_[plan.target].moved = false;
        return NotRemoved;
    }
    if (!renamed)
        pendingDeletes_.push_back(plan.source);
    movedTargets_.insert(nativeTarget);
    return Moved;
}

EntryOutcome extractCacheEntry(App& app, const std::string& name, int position, const std::string& destination,
                               bool del)
{
    CacheExtraction run(app, del);
    return run.entry(name, position, destination);
}

void extractCacheKeys(App& app, const std::vector<std::string>& keys, bool del)
{
    forms::Control& list = cachePage(app).lstCache;
    loadCacheList(app, list);
    int total = 0;
    for (const std::string& key : keys)
        total += app.cacheIndex && app.cacheIndex->hasKey(kCacheSection, key) ? 1 : 0;
    std::size_t next = 0;
    runWithProgress(app, del, total, "", [&](EntryOutcome, RunItem& item) {
        while (next < keys.size() && app.cacheIndex) {
            const std::string& key = keys[next++];
            const CCfgIO& index = *app.cacheIndex;
            const int n = index.sectionLen(kCacheSection);
            for (int i = 1; i <= n; ++i) {
                if (plat::equalsNoCase(index.fieldGetIdx(kCacheSection, i), key)) {
                    item = {index.getValueIdx(kCacheSection, i), i - 1};
                    return true;
                }
            }
        }
        return false;
    });
    loadCacheList(app, list);
}

void extractSelected(App& app, forms::Control& list, bool del)
{
    // The empty folder makes entry() work out the destination of each row from the extension map.
    extractRows(app, list, "", del);
}

void extractSelectedTo(App& app, forms::Control& list, const std::string& path, bool del)
{
    // Only the folder of the chosen path matters: the packages keep their names from the index,
    // whatever file name was typed.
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
