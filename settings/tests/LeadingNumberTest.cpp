// SPDX-License-Identifier: GPL-3.0-or-later
// The one reader of a number at the start of a stored text, under the rules
// of its callers: whole numbers (stored list positions), numbers with a
// fraction (purge days, demo options) and with an exponent as well
// (check boxes of the preferences).
#include "settings/LeadingNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace sorv;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

constexpr NumberRules kWhole{.fraction = false};
constexpr NumberRules kFraction{.fraction = true};
constexpr NumberRules kExponent{.fraction = true, .exponent = true};

} // namespace

TEST(LeadingNumber, ReadsAsFarAsEachCallersRulesAllow)
{
    struct Case {
        std::string text;
        double whole, fraction, exponent;
    };
    const Case cases[] = {
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"True", 0, 0, 0},
        {"-", 0, 0, 0},
        {".", 0, 0, 0},
        {"+.", 0, 0, 0},
        {"0", 0, 0, 0},
        {"30", 30, 30, 30},
        {"17abc", 17, 17, 17},
        {" \t 42 days", 42, 42, 42},
        {"\n5", 0, 0, 0}, // only spaces and tabs are blanks
        {"+7", 7, 7, 7},
        {"-12", -12, -12, -12},
        {"- 3", 0, 0, 0}, // nothing between the sign and the digits
        {"2.75", 2, 2.75, 2.75},
        {".5", 0, 0.5, 0.5},
        {"-0.25x", 0, -0.25, -0.25},
        {"1.2.3", 1, 1.2, 1.2},
        {"3.", 3, 3, 3},
        {"1e3", 1, 1, 1000},
        {"2.5E-1", 2, 2.5, 0.25},
        {"1e", 1, 1, 1}, // an exponent without digits is not read
        {"1e+", 1, 1, 1},
        {"4e+2", 4, 4, 400},
        {"0x10", 0, 0, 0},
        {"1,5", 1, 1, 1}, // the decimal point is '.', in any locale
        {"007", 7, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leadingNumber(c.text, kWhole), c.whole) << '"' << c.text << '"';
        EXPECT_EQ(leadingNumber(c.text, kFraction), c.fraction) << '"' << c.text << '"';
        EXPECT_EQ(leadingNumber(c.text, kExponent), c.exponent) << '"' << c.text << '"';
    }
    EXPECT_EQ(leadingNumber("2.75"), 2.75) << "a fraction is read by default";
}

TEST(LeadingNumber, NumbersBeyondADoubleKeepTheirSideOfZero)
{
    const std::string manyDigits(400, '9');
    const std::string tinyFraction = "0." + std::string(400, '0') + "1";
    struct Case {
        std::string text;
        NumberRules rules;
        double expected;
    };
    const Case cases[] = {
        {manyDigits, kWhole, kInf},
        {"-" + manyDigits, kFraction, -kInf},
        {"1e400", kExponent, kInf},
        {"-1e999999999999999999999", kExponent, -kInf},
        {"1e-400", kExponent, kTiny},
        {"-1e-400", kExponent, -kTiny},
        {tinyFraction, kFraction, kTiny},
        {"0.0001e-400", kExponent, kTiny},
        {"1" + std::string(400, '0') + "e-10", kExponent, kInf},
        {"0.1e308", kExponent, 1e307},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leadingNumber(c.text, c.rules), c.expected) << '"' << c.text.substr(0, 40) << '"';
    // A tiny number reads as non-zero and rounds to 0.
    EXPECT_NE(leadingNumber(tinyFraction), 0);
    EXPECT_EQ(std::nearbyint(leadingNumber(tinyFraction)), 0);
}
