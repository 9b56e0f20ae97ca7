// SPDX-License-Identifier: GPL-3.0-or-later
// The Cache tab: the game's cache index, extraction and the purge days.
#pragma once

#include "app/App.h"
#include "platform/FileBatch.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

// What one entry of a run comes to.
enum class EntryOutcome {
    Copied,     // copied; the delete flag is off
    Moved,      // placed, the entry left the index, its cache file is gone
    Dropped,    // cache file missing, the entry left the index
    Nothing,    // nothing done (no map, declined, kept target, refused name, failed copy)
    NotRemoved, // copied, but the entry could not leave the index
};

// Extracts every selected row of `list` into the folder of its extension,
// then lists again.
void extractSelected(App& app, forms::Control& list, bool del);

// Extracts the entries of section "Cache" with these keys (letter case
// ignored; a key no longer in Cache.ini is passed over) to the folders of
// their extensions, as one run on an index read afresh from disk, with the
// same progress window as a run over the list's rows; the Cache tab's list
// is listed again before and after.
void extractCacheKeys(App& app, const std::vector<std::string>& keys, bool del);

// Extracts every selected row into the folder part of `path`, then lists
// again. A folder whose name the settings' path form cannot carry is
// refused with a message, and nothing is extracted.
void extractSelectedTo(App& app, forms::Control& list, const std::string& path, bool del);

// What one entry is to do, worked out from the settings and the cache index
// alone: no question asked, no file looked at.
struct EntryPlan {
    bool noMap = false;      // the extension map is empty: nothing else counts
    std::string destination; // the folder, ending in a separator
    bool fromMap = false;    // worked out from the extension map (made when missing)
    std::string key, file;   // of the entry in the index
    std::string source;      // its cache file
    std::string target;      // destination + file
    std::string keyUnfit;    // why the key cannot name a file ("" when it can)
    std::string fileUnfit;   // why the file name cannot be used ("" when it can)
};

// The folders a plan is made with: the cache folder (ending in a
// separator), and the folder a folder of the extension map is joined to.
struct ExtractionFolders {
    std::string cache;
    std::function<std::string(const std::string& mapFolder)> baseOf;
};

// The plan of the entry at 0-based `position` of section "Cache" of `index`:
// `destination` a folder ending in a separator, or "" for the folder of the
// entry's extension (`name` is the row's text, which gives the extension).
EntryPlan planEntry(const CCfgIO& settings, const CCfgIO& index, const ExtractionFolders& folders,
                    const std::string& name, int position, const std::string& destination);

// One extraction run over entries of app.cacheIndex. A move within one file
// system renames the cache file into place, across file systems it copies;
// Cache.ini is written without the entry after the placement and the cache
// files of copied moves are deleted after that: removals are written in
// batches, before every message box of the run and at its end. A target
// that exists is never replaced silently: identical bytes count as copied,
// different ones are replaced only when the user says so, and a file that
// this run moved there is never replaced. A failed write of Cache.ini is
// reported, stops the run and keeps every cache file not yet deleted. A
// full disk stops the run with one message; the entries not reached stay
// as they are, and no folder is left for an entry that was not written.
class CacheExtraction {
public:
    CacheExtraction(App& app, bool del);
    ~CacheExtraction(); // finish()
    CacheExtraction(const CacheExtraction&) = delete;
    CacheExtraction& operator=(const CacheExtraction&) = delete;

    // One entry: `name` is the row's text, `position` the entry's 0-based
    // position in section "Cache" of the cache index, `destination` a folder
    // ending in a separator or "" (the folder of the entry's extension).
    EntryOutcome entry(const std::string& name, int position, const std::string& destination = {});

    // Places what waits, writes the pending removals to Cache.ini, then
    // deletes the cache files of the copied moves.
    void finish();

    // True once the run does nothing more: a write of Cache.ini failed, the
    // disk is full, or a placement failed after its entry left the index.
    bool stopped() const { return stopped_; }

private:
    // What a target that exists comes to.
    enum class Existing {
        None,    // there is none (or a folder, which the placement refuses)
        Same,    // it holds the package already
        Replace, // the user lets it be replaced
        Keep,    // it stays, and so does the entry
    };

    EntryOutcome act(const std::string& name, const EntryPlan& plan);
    EntryOutcome refuse(const std::string& name, const char* what, const std::string& why);
    EntryOutcome dropMissing(const std::string& name, const EntryPlan& plan);
    EntryOutcome placeEntry(const std::string& name, const EntryPlan& plan);
    Existing existingTarget(const std::string& name, const EntryPlan& plan, const std::string& nativeTarget);
    EntryOutcome fail(const EntryPlan& plan, const std::vector<std::string>& made, const plat::Result& r);
    int msg(const std::string& text, unsigned style);
    bool removeEntry(const std::string& name, const std::string& key);
    bool inCacheFolder(const std::string& destination, const std::string& cacheFolder);
    void place();

    // A placement of this run that waits for the batch's commit.
    struct Placed {
        std::string key, file; // of its entry, which left the index when `moved`
        std::string source;    // its cache file
        bool moved = false;
        bool renamed = false;
    };

    App& app_;
    bool del_;
    plat::FileBatch batch_;
    bool dirty_ = false;                                  // the index in memory differs from the file
    bool indexFailed_ = false;                            // a write of Cache.ini failed
    bool stopped_ = false;                                // no further entry is worked on
    int extracted_ = 0;                                   // entries copied or moved so far
    std::vector<std::string> pendingDeletes_;             // cache files of copied moves
    std::unordered_set<std::string> movedTargets_;        // native paths this run moved packages to
    std::unordered_map<std::string, Placed> waiting_;     // by target, until the batch places them
    std::unordered_map<std::string, bool> cacheFolderOf_; // destination -> lies in the cache folder
    ExtractionFolders folders_;                           // made at the first entry
};

// A run of one entry (see CacheExtraction::entry); its removal is written
// before the call returns.
EntryOutcome extractCacheEntry(App& app, const std::string& name, int position, const std::string& destination,
                               bool del);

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
