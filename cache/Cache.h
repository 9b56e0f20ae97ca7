// The Cache tab: the game's cache index, extraction and the purge days.
#pragma once

#include "app/App.h"

#include <string>

namespace sorv {

void wireCache(App& app);     // handlers of the Cache page
void loadCacheTab(App& app);  // the tab's loading steps

void loadCacheList(App& app, forms::Control& list);
std::string cacheFoldersText(App& app);

} // namespace sorv
