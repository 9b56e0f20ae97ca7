#include "cache/Cache.h"

namespace sorv {

void wireCache(App&) {}
void loadCacheTab(App&) {}
void loadCacheList(App&, forms::Control&) {}
std::string cacheFoldersText(App&) { return {}; }

} // namespace sorv
