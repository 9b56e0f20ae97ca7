// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Redirect.h"
#include "settings/Schema.h"

#include <gtest/gtest.h>

namespace {

using namespace sorv;

// Checks how redirect settings are read from a store parsed from literal text: the numbered server
// list, the timeout and the package list switch. storeOf supplies that store, and the tests pass
// it to the getters, to setRedirectServers or to applyGameIdentity.
CCfgIO storeOf(const std::string& text)
{
    CCfgIO s;
    s.parse(text);
    return s;
}

TEST(Redirect, ServersComeByTheirNumberAndOnlyServerKeysCount)
{
    // Order follows the number, so 2 precedes 10, which sorting as text would reverse. Names
    // without a plain number and the empty Server3 are left out.
    CCfgIO s = storeOf("[Sorv.Redirect]\r\nServer10=http://ten\r\nServer2=http://two\r\nSERVER0= http://zero \r\n"
                       "Server=http://none\r\nServerX=http://x\r\nServer3=\r\nServer-1=http://minus\r\n");
    EXPECT_EQ(redirectServers(s), (std::vector<std::string>{"http://zero", "http://two", "http://ten"}));
    // Setting replaces the whole numbered list, so Server10 goes, but ServerX is no server key and
    // stays.
    setRedirectServers(s, {"http://a", "http://b"});
    EXPECT_EQ(redirectServers(s), (std::vector<std::string>{"http://a", "http://b"}));
    EXPECT_EQ(s.getValue(kSecRedirect, "ServerX"), "http://x");
    EXPECT_EQ(s.getValue(kSecRedirect, "Server10"), "");
}

TEST(Redirect, LookingUpCreatesNoSection)
{
    CCfgIO s = storeOf("[Sorv.Default]\r\nUGame=UT2004\r\n");
    EXPECT_TRUE(redirectServers(s).empty());
    EXPECT_FALSE(showPackagesForUT2004(s));
    EXPECT_EQ(downloadTimeoutSeconds(s), kDefaultTimeoutSeconds);
    EXPECT_EQ(s.sectionCount(), 1);
}

TEST(Redirect, LinesTimeoutAndTheUT2004List)
{
    // CR LF, a lone LF and a lone CR each end a line; blank lines are dropped.
    EXPECT_EQ(serversFromLines(" a \r\n\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(linesFromServers({"a", "b"}), "a\r\nb");
    EXPECT_EQ(downloadTimeoutSeconds(storeOf("[Sorv.Redirect]\r\nTimeoutSeconds=3\r\n")), 3);
    // Zero falls back to the default just as unreadable text does.
    EXPECT_EQ(downloadTimeoutSeconds(storeOf("[Sorv.Redirect]\r\nTimeoutSeconds=0\r\n")), kDefaultTimeoutSeconds);
    EXPECT_EQ(downloadTimeoutSeconds(storeOf("[Sorv.Redirect]\r\nTimeoutSeconds=x\r\n")), kDefaultTimeoutSeconds);
    for (const auto& [text, on] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {"0", false}, {"1", true}, {" 2", true}, {"x", false}}) {
        CCfgIO s = storeOf("[Sorv.Default]\r\nUGame=UT2004\r\n[Sorv.Demo]\r\nShowPackages=" + text + "\r\n");
        EXPECT_EQ(showPackagesForUT2004(s), on) << text;
        EXPECT_EQ(applyGameIdentity(s).packageListMode, on ? PackageListMode::Shown : PackageListMode::Hidden);
    }
    // The switch counts for UT2004 only: here 0 still gives Shown.
    CCfgIO ut2003 = storeOf("[Sorv.Default]\r\nUGame=UT2003\r\n[Sorv.Demo]\r\nShowPackages=0\r\n");
    EXPECT_EQ(applyGameIdentity(ut2003).packageListMode, PackageListMode::Shown);
}

} // namespace
