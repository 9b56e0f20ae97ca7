// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LeadingNumber.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace sorv {

double leadingNumber(std::string_view text, NumberRules rules)
{
    auto digit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    // The digits, the fraction and the exponent as far as they go.
    const std::size_t start = i;
    bool anyDigit = false;
    for (; digit(i); ++i)
        anyDigit = true;
    if (rules.fraction && i < text.size() && text[i] == '.')
        for (++i; digit(i); ++i)
            anyDigit = true;
    if (!anyDigit)
        return 0;
    long long exponent = 0; // the written exponent, held within a bound
    if (rules.exponent && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        const bool negativeExponent = j < text.size() && text[j] == '-';
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (digit(j)) {
            for (; digit(j); ++j)
                if (exponent < 1000000)
                    exponent = exponent * 10 + (text[j] - '0');
            if (negativeExponent)
                exponent = -exponent;
            i = j;
        }
    }
    // from_chars reads the plain form the scan kept, in any locale.
    std::string number(text.substr(start, i - start));
    if (number.front() == '.')
        number.insert(number.begin(), '0');
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // The power of ten of the first non-zero digit tells too large from
        // too small.
        const std::size_t point = std::min(number.find('.'), number.size());
        const std::size_t first = number.find_first_not_of("0.");
        long long magnitude = first < point ? static_cast<long long>(point - first)
                                            : -static_cast<long long>(first - point - 1);
        magnitude += exponent;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::denorm_min();
    } else if (error != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

} // namespace sorv
