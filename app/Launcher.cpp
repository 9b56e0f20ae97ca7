#include "app/Launcher.h"

namespace sorv {

int launchGame(App&, const std::string&, const std::string&, bool, const std::string&) { return 0; }
std::string pathForProgram(App&, const std::string& path, bool) { return path; }
void btnGoClick(App& app, int index)
{
    if (index == 2)
        shutdownApp(app);
}

} // namespace sorv
