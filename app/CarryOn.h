// SPDX-License-Identifier: GPL-3.0-or-later
// Steps that stand on their own, run one after the other.
#pragma once

#include <functional>
#include <string>

namespace sorv {

// Runs one step: a step that fails (throws) is abandoned without a word to
// the user, and the caller goes on with its next step. A debug build writes
// `what` (the step's subject, such as a control's name) and the reason to
// standard error.
void carryOn(const std::string& what, const std::function<void()>& step);

} // namespace sorv
