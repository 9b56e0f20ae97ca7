// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CarryOn.h"

#include <exception>
#include <iostream>

namespace sorv {

// Runs the step in a try block that swallows exceptions derived from std::exception; anything else
// thrown passes on to the caller.
void carryOn(const std::string& what, const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
#ifndef NDEBUG
        std::cerr << "the step on " << what << " failed: " << e.what() << std::endl;
#else
        (void)what;
        (void)e;
#endif
    }
}

} // namespace sorv
