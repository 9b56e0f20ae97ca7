#include "demo/Demo.h"

namespace sorv {

void wireDemo(App&) {}
void loadDemoTab(App&) {}
void fillDemoList(App&, forms::Control&) {}

} // namespace sorv
