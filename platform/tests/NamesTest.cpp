// SPDX-License-Identifier: GPL-3.0-or-later
// The rule for names that become part of a path: what the settings' path
// form cannot carry and what cannot name a file on Windows.
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameRule, RefusesWhatThePathFormCannotCarryAndWhatWindowsCannotName)
{
    struct Case {
        std::string name;
        std::string reason; // "" fits
    };
    const Case cases[] = {
        {"Pack.u", ""},
        {"My Maps (old)", ""},
        {".hidden", ""},
        {"a..b", ""},
        {"", "it is empty"},
        {"..", "it names a folder, not a file"},
        {"a/b", "it holds a path separator"},
        {"D:q", "it holds a drive colon"},
        {"tab\there", "it holds a control character"},
        {"a|b", "it holds a character Windows forbids in file names"},
        // Windows drops a closing blank or dot: the file would get another name.
        {"evil.u ", "it ends in a blank or a dot, which Windows drops"},
        {"evil.u.", "it ends in a blank or a dot, which Windows drops"},
        {"...", "it ends in a blank or a dot, which Windows drops"},
        {" lead", ""},
        // The device names, in any letter case, with any extension.
        {"CON", "it is a device name on Windows"},
        {"prn", "it is a device name on Windows"},
        {"Aux.u", "it is a device name on Windows"},
        {"nul.tar.gz", "it is a device name on Windows"},
        {"COM1", "it is a device name on Windows"},
        {"com9.utx", "it is a device name on Windows"},
        {"LPT1.demo4", "it is a device name on Windows"},
        {"lpt9", "it is a device name on Windows"},
        {"CON .txt", "it is a device name on Windows"},
        // Names that only look like one.
        {"COM0", ""},
        {"COM10", ""},
        {"LPT", ""},
        {"CONSOLE", ""},
        {"NULL.u", ""},
        {"x.CON", ""},
        {"ACON", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(plat::nameUnfitReason(c.name)), c.reason) << "'" << c.name << "'";
        EXPECT_EQ(plat::nameFits(c.name), c.reason.empty()) << "'" << c.name << "'";
    }
}

} // namespace
