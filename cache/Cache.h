// The Cache tab: the game's cache index, extraction and the purge days.
#pragma once

#include "app/App.h"

#include <string>

namespace sorv {

void wireCache(App& app);     // handlers of the Cache page
void loadCacheTab(App& app);  // the tab's loading steps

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
constexpr int Copied = 1;     // copied, the entry stays
constexpr int Moved = 2;      // copied, the entry left the index, its file deleted
constexpr int Dropped = -2;   // file missing, the entry left the index
constexpr int Nothing = 0;    // nothing done (no map, declined, refused name, failed copy)
constexpr int NotRemoved = -1; // copied, but the entry could not leave the index
} // namespace cacheStatus

// Extracts every selected row of `list` into the folder of its extension,
// then lists again.
void extractSelected(App& app, forms::Control& list, bool del);

// Extracts every selected row into the folder part of `path`, then lists again.
void extractSelectedTo(App& app, forms::Control& list, const std::string& path, bool del);

// One entry: `name` is the row's text, `position` the entry's 0-based
// position in section "Cache" of the cache index, `destination` a folder
// ending in a separator or "" (then worked out from the extension map and
// stored back). Returns one of cacheStatus.
int extractCacheEntry(App& app, const std::string& name, int position, std::string& destination, bool del);

// The extension the map is looked up with: the text after the first "."
// among the last five characters, or the whole name when there is none.
std::string cacheExtension(const std::string& name);

// Why a name from Cache.ini cannot become part of a path ("" when it can):
// empty, "." or "..", a path separator, a drive colon or a control character.
std::string unsafeNameReason(const std::string& name);

// The folder part of a chosen path, up to and including its last separator.
std::string folderOfPath(const std::string& path);

// -------------------------------------------------------------- purge days

// The number at the start of the purge-days text, rounded to a whole
// number (halves to the even neighbour); 0 when the text holds none.
double purgeDaysNumber(const std::string& text);

} // namespace sorv
