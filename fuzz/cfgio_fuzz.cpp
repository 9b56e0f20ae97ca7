// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the settings store: any bytes read, written and read again give
// the same store; a run of set, delete and look-up calls agrees with a
// plain model of sections and keys.
#include "settings/CfgIO.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

using sorv::CCfgIO;

// Puts a settings store through two tests for each fuzzer input. The input is split into a script
// of up to 64 operations and a file text. The text is parsed, written and parsed again, and both
// the contents and the bytes must agree; then the script runs on the first store and on a simple
// model that starts from the same contents, with each result compared and the whole contents at
// the end. A failed check aborts the process, which the fuzzer takes as a crash.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "cfgio_fuzz: %s\n", what);
        std::abort();
    }
}

// Folds the ASCII letters alone: "a" equals "A", while the bytes E9 and C9 stay different. The
// model relies on this being the store's own rule.
bool sameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower would depend on the locale and is undefined for a negative char, which E9
        // is where char is signed.
        auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (low(a[i]) != low(b[i]))
            return false;
    }
    return true;
}

// Everything a caller can see of a store.
struct View {
    struct Sec {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
        // Compares exactly, in order and with letter case, so a store that reorders keys or
        // respells a name counts as different.
        bool operator==(const Sec&) const = default;
    };
    std::vector<Sec> secs;
    bool operator==(const View&) const = default;
};

// Copies the store through its public calls, which count sections and keys from 1. Keys are
// reached by section name and position.
View viewOf(const CCfgIO& c)
{
    View v;
    for (int i = 1; i <= c.sectionCount(); ++i) {
        View::Sec s;
        s.name = c.sectionName(i);
        const int n = c.sectionLen(s.name);
        for (int j = 1; j <= n; ++j)
            s.keys.emplace_back(c.fieldGetIdx(s.name, j), c.getValueIdx(s.name, j));
        // The valid positions are 1 to n, so 0 and n + 1 are the nearest ones outside. For an
        // empty section these are 0 and 1.
        check(c.fieldGetIdx(s.name, 0).empty() && c.fieldGetIdx(s.name, n + 1).empty(),
              "a position outside the section gives a key");
        v.secs.push_back(std::move(s));
    }
    return v;
}

// The plain model: linear scans over names compared without regard to case.
struct Model {
    View v;
    // Gives null for an unknown name and adds nothing. The pointer holds only until a section is
    // added, since the vector may then move its elements.
    View::Sec* section(const std::string& name)
    {
        for (auto& s : v.secs)
            if (sameNoCase(s.name, name))
                return &s;
        return nullptr;
    }
    // Finds the section or appends it, and sets pos to its place counted from 1: a new name after
    // two sections gets 3. A section found under another letter case keeps its first spelling.
    View::Sec& sectionAdd(const std::string& name, int& pos)
    {
        for (std::size_t i = 0; i < v.secs.size(); ++i)
            if (sameNoCase(v.secs[i].name, name)) {
                pos = int(i) + 1;
                return v.secs[i];
            }
        v.secs.push_back({name, {}});
        pos = int(v.secs.size());
        return v.secs.back();
    }
    // Returns the key's place counted from 1. An existing key keeps its place and spelling and
    // only its value changes: setting "A" where "a" is the second key returns 2.
    int setValue(const std::string& sec, const std::string& key, const std::string& value)
    {
        int pos = 0;
        auto& s = sectionAdd(sec, pos);
        for (std::size_t i = 0; i < s.keys.size(); ++i)
            if (sameNoCase(s.keys[i].first, key)) {
                s.keys[i].second = value;
                return int(i) + 1;
            }
        s.keys.emplace_back(key, value);
        return int(s.keys.size());
    }
    // A missing key and a key with an empty value both give an empty string.
    std::string getValue(const std::string& sec, const std::string& key)
    {
        int pos = 0;
        auto& s = sectionAdd(sec, pos); // a look-up creates the section
        for (auto& k : s.keys)
            if (sameNoCase(k.first, key))
                return k.second;
        return {};
    }
    // Uses section rather than sectionAdd, so a failed delete creates nothing. A section that
    // loses its last key stays in the list.
    bool valueDel(const std::string& sec, const std::string& key)
    {
        auto* s = section(sec);
        if (!s)
            return false;
        for (std::size_t i = 0; i < s->keys.size(); ++i)
            if (sameNoCase(s->keys[i].first, key)) {
                s->keys.erase(s->keys.begin() + long(i));
                return true;
            }
        return false;
    }
};

// Names from a small alphabet so that letter-case variants meet often.
std::string nameFrom(FuzzedDataProvider& in)
{
    // Besides the case variants, the parts hold characters that matter in an ini text, such as
    // '=', brackets and blanks. "a" followed by "=" gives the name "a=".
    static const char* const parts[] = {"a", "A", "b",    "B",    "Sorv.Paths", "sorv.paths", "",  " ",  "=",
                                        "[", "]", "\xE9", "\xC9", "k",          "K",          ".", "\t", "x=y"};
    std::string out;
    const int n = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < n; ++i)
        out += parts[in.ConsumeIntegralInRange<std::size_t>(0, std::size(parts) - 1)];
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int ops = in.ConsumeIntegralInRange<int>(0, 64);
    std::vector<std::tuple<int, std::string, std::string, std::string>> script;
    // Stops when the data runs out; after that each draw would give its lowest value, padding the
    // script with operation 0 on empty names.
    for (int i = 0; i < ops && in.remaining_bytes() > 0; ++i) {
        const int op = in.ConsumeIntegralInRange<int>(0, 4);
        // Declarators are evaluated from left to right. Drawn as arguments of one call, the names
        // could come in another order with another compiler.
        std::string sec = nameFrom(in), key = nameFrom(in), value = nameFrom(in);
        script.emplace_back(op, std::move(sec), std::move(key), std::move(value));
    }
    // Integers are drawn from the end of the data, so the file text is what remains at the front.
    const std::string file = in.ConsumeRemainingBytesAsString();

    // Read, write, read again: the same store, and the same bytes once more.
    CCfgIO first;
    first.parse(file);
    // Only this text has to be stable from here on; it is not compared with the bytes of the file.
    const std::string written = first.serialize();
    CCfgIO second;
    second.parse(written);
    check(viewOf(first) == viewOf(second), "a written store reads back different");
    check(second.serialize() == written, "a store read back writes different bytes");

    // Operations against the model, starting from the store that was read.
    Model model;
    // Starting from the store's own view means the model judges the operations and not the
    // parsing.
    model.v = viewOf(first);
    for (const auto& [op, sec, key, value] : script) {
        switch (op) {
        case 0: check(first.setValue(sec, key, value) == model.setValue(sec, key, value), "setValue position"); break;
        case 1: check(first.valueDel(sec, key) == model.valueDel(sec, key), "valueDel result"); break;
        case 2: check(first.getValue(sec, key) == model.getValue(sec, key), "getValue result"); break;
        case 3: {
            int pos = 0;
            model.sectionAdd(sec, pos);
            check(first.sectionAdd(sec) == pos, "sectionAdd position");
            break;
        }
        default: {
            auto* s = model.section(sec);
            // A section that does not exist has length 0, and asking for it must not create it.
            check(first.sectionLen(sec) == (s ? int(s->keys.size()) : 0), "sectionLen");
            break;
        }
        }
    }
    // Catches what the results alone do not show, such as a section that a look-up should have
    // added or a changed spelling.
    check(viewOf(first) == model.v, "the store and the model differ");
    return 0;
}
