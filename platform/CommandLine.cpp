// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting a parameter text into arguments by the Windows command-line
// rules, shared by every backend.
#include "platform/Platform.h"

namespace plat {

// Arguments are separated by blanks and tabs outside quotes. A run of
// backslashes is literal unless a quote follows it: then each pair gives one
// backslash and an odd one left over makes the quote literal. Otherwise a
// quote toggles the quoted mode; in a run of quotes every third one is
// literal, and a run that ends on its second quote leaves the quoted mode.
std::vector<std::string> splitCommandLine(const std::string& params)
{
    std::vector<std::string> args;
    const std::size_t n = params.size();
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < n) {
        while (i < n && blank(params[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        int quotes = 0; // 1 while inside quotes
        while (i < n && !(blank(params[i]) && quotes == 0)) {
            if (params[i] == '\\') {
                std::size_t run = 0;
                while (i < n && params[i] == '\\') {
                    ++run;
                    ++i;
                }
                if (i < n && params[i] == '"') {
                    arg.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        arg += '"';
                        ++i;
                        continue;
                    }
                    // An even run: the quote below is an ordinary quote.
                } else {
                    arg.append(run, '\\');
                    continue;
                }
            }
            if (params[i] == '"') {
                ++quotes;
                ++i;
                while (i < n && params[i] == '"') {
                    if (++quotes == 3) {
                        arg += '"';
                        quotes = 0;
                    }
                    ++i;
                }
                if (quotes == 2)
                    quotes = 0;
                continue;
            }
            arg += params[i++];
        }
        args.push_back(std::move(arg));
    }
    return args;
}

} // namespace plat
