#include "prefs/Prefs.h"

namespace sorv {

std::unique_ptr<forms::Form> makeFPref() { return std::make_unique<forms::Form>("FPref"); }
void openPreferences(App&) {}

} // namespace sorv
