// The Demo tab: list, details, missing packages, playback, rename, delete.
#pragma once

#include "app/App.h"

#include <string>

namespace sorv {

void wireDemo(App& app);     // handlers of the Demo page
void loadDemoTab(App& app);  // the tab's loading steps

void fillDemoList(App& app, forms::Control& list);

} // namespace sorv
