// SPDX-License-Identifier: GPL-3.0-or-later
// The Cache tab: the game's cache index, extraction and the purge days.
#pragma once

#include "app/App.h"

#include <string>
#include <vector>

namespace sorv {

// The controls of the Cache page that the tab works with.
struct CachePage {
    forms::Control& lstCache;
    forms::Control& btnExtract;   // btnCache(0)
    forms::Control& btnExtractTo; // btnCache(1)
    forms::Control& chkCache;     // delete the cache file after extracting
    forms::Control& lblCacheFld;  // the extension map
    forms::Control& hscCache;     // the purge days' scroll bar
    forms::Control& txtCache;     // the purge days
};

// Declares the Cache page inside `page` (frmMain(1)) and keeps its
// controls in `states`.
PageRoles declareCachePage(forms::Form& f, forms::Control& page, StateSlots& states);
// The page declareCachePage made for this run.
CachePage& cachePage(App& app);

void wireCache(App& app);    // handlers of the Cache page
void loadCacheTab(App& app); // the tab's loading steps

// Extracts the cache entries of these Cache.ini keys (extractCacheKeys)
// with the Cache page's delete setting (app.hooks.extractFromCache).
void extractFromCache(App& app, const std::vector<std::string>& keys);

// ---------------------------------------------------------------- listing

// Rebuilds app.cacheIndex from game folder + "Cache\Cache.ini" and fills
// `list` with the entries' file names; the current row keeps its number
// (or moves to the last row). Shows no message.
void loadCacheList(App& app, forms::Control& list);

// "Convert to: " CR LF, then one "key: folder" CR LF line per entry of
// the extension map.
std::string cacheFoldersText(App& app);

// ------------------------------------------------------------- extraction

// Results of extractCacheEntry.
namespace cacheStatus {
constexpr int Copied = 1;      // copied, the entry stays
constexpr int Moved = 2;       // copied, the entry left the index, its file deleted
constexpr int Dropped = -2;    // file missing, the entry left the index
constexpr int Nothing = 0;     // nothing done (no map, declined, kept target, refused name, failed copy)
constexpr int NotRemoved = -1; // copied, but the entry could not leave the index
} // namespace cacheStatus

// Extracts every selected row of `list` into the folder of its extension,
// then lists again.
void extractSelected(App& app, forms::Control& list, bool del);

// Extracts the entries of section "Cache" with these keys (letter case
// ignored; a key no longer in Cache.ini is passed over) to the folders of
// their extensions, as one run on an index read afresh from disk; the
// Cache tab's list is listed again before and after.
void extractCacheKeys(App& app, const std::vector<std::string>& keys, bool del);

// Extracts every selected row into the folder part of `path`, then lists
// again. A folder whose name the settings' path form cannot carry is
// refused with a message, and nothing is extracted.
void extractSelectedTo(App& app, forms::Control& list, const std::string& path, bool del);

// One extraction run over entries of app.cacheIndex. A move copies the
// cache file, then writes Cache.ini without the entry, then deletes the
// cache file: removals are written and their cache files deleted in
// batches, before every message box of the run and at its end. A target
// that exists is never replaced silently: identical bytes count as copied,
// different ones are replaced only when the user says so, and a file that
// this run moved there is never replaced. A failed write of Cache.ini is
// reported, stops the run and keeps every cache file not yet deleted.
class CacheExtraction {
public:
    CacheExtraction(App& app, bool del);
    ~CacheExtraction(); // finish()
    CacheExtraction(const CacheExtraction&) = delete;
    CacheExtraction& operator=(const CacheExtraction&) = delete;

    // One entry: `name` is the row's text, `position` the entry's 0-based
    // position in section "Cache" of the cache index, `destination` a folder
    // ending in a separator or "" (then worked out from the extension map
    // and stored back). Returns one of cacheStatus.
    int entry(const std::string& name, int position, std::string& destination);

    // Writes the pending removals to Cache.ini, then deletes the cache files
    // of the moved entries.
    void finish();

    // True once a write of Cache.ini has failed: the run does nothing more.
    bool stopped() const { return stopped_; }

private:
    int msg(const std::string& text, unsigned style);
    bool removeEntry(const std::string& name, const std::string& key);

    App& app_;
    bool del_;
    bool dirty_ = false; // the index in memory differs from the file
    bool stopped_ = false;
    std::vector<std::string> pendingDeletes_; // cache files of moved entries
    std::vector<std::string> movedTargets_;   // native paths this run moved packages to
};

// A run of one entry (see CacheExtraction::entry); its removal is written
// before the call returns.
int extractCacheEntry(App& app, const std::string& name, int position, std::string& destination, bool del);

// The extension the map is looked up with: the text after the first "."
// among the last five characters, or the whole name when there is none.
std::string cacheExtension(const std::string& name);

// Why a name from Cache.ini cannot become part of a path ("" when it can):
// the rule of every listed name (plat::nameUnfitReason).
std::string unsafeNameReason(const std::string& name);

// The folder part of a chosen path, up to and including its last separator.
std::string folderOfPath(const std::string& path);

// The first name of the folder part of a chosen path that the settings'
// path form cannot carry, with its reason; both empty when every name fits.
// A leading drive ("C:") and empty names between separators are skipped.
struct UnfitName {
    std::string name, reason;
};
UnfitName unfitFolderName(const std::string& folder);

// -------------------------------------------------------------- purge days

// The number at the start of the purge-days text, rounded to a whole
// number (halves to the even neighbour); 0 when the text holds none.
double purgeDaysNumber(const std::string& text);

// Writes the text as "PurgeCacheDays" of section "Core.System" into the
// selected config's main ini, unless the file holds that value already; a
// failed write is reported with the file and the reason. False when it failed.
bool writePurgeDays(App& app, const std::string& text);

} // namespace sorv
