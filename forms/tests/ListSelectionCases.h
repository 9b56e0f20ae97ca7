// SPDX-License-Identifier: GPL-3.0-or-later
// Sequences of mouse and key actions on a list of eight rows and the
// selection each must leave. Run against the forms model (forms/tests) and
// through real Qt events on the rendered list (gui/qt/tests).
#pragma once

#include "forms/Forms.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace forms::testing {

// Holds a table of input sequences for an eight-row list with the outcome each must leave, plus
// the parser and formatter needed to run them. A caller fills a list with the row texts, turns
// each step string of a case into a SelectionStep, applies the steps in order to its own kind of
// list, and compares the final selection string, current row and anchor with the case. The row
// texts, the row numbers in the steps and the eight-character selection strings depend on one
// another, so a change to the rows means going over the cases. Both tables are built on first use
// and then shared as const references.
inline const std::vector<std::string>& selectionRows()
{
    static const std::vector<std::string> rows{"alpha", "beta", "gamma", "delta", "echo", "foxtrot", "golf", "hotel"};
    return rows;
}

// The rows a page holds in these cases: PageUp and PageDown move by three.
constexpr int kSelectionPageRows = 4;

// The table fills these fields by position, so their order matters. Only the state after the last
// step is described; nothing records what a middle step leaves.
struct SelectionCase {
    const char* name;
    bool extended;
    // "click 2", "ctrl+click 2", "shift+click 2", "ctrl+shift+click 2";
    // "press 1" (the button stays down), "move 3", "release";
    // "down", "shift+up", "ctrl+down", "home", "end", "pgup", "pgdn",
    // "space", "ctrl+space", "shift+space", "ctrl+a"; "char g".
    std::vector<std::string> steps;
    // Needs as many characters as the list has rows, because selectionOf yields one for each row
    // and the strings are compared whole.
    const char* selected; // one character per row: 'x' selected, '.' not
    // Counted from 0. The current row need not be selected: a ctrl+click that drops row 1 leaves
    // it current with no row selected.
    int current;
    // -1 cannot mean "not checked", since it is the anchor of a list that has been cleared.
    int anchor; // -2: not checked
};

inline const std::vector<SelectionCase>& selectionCases()
{
    // The page cases trace as 0, 3, 6: pgdn goes from row 0 to 3 and puts the anchor there, then
    // shift+pgdn goes on to 6 and selects rows 3 to 6.
    static const std::vector<SelectionCase> cases{
        // Mouse, extended list.
        {"click selects one row", true, {"click 2"}, "..x.....", 2, 2},
        {"ctrl+click adds a row and moves the anchor", true, {"click 1", "ctrl+click 4"}, ".x..x...", 4, 4},
        {"ctrl+click on a selected row drops it", true, {"click 1", "ctrl+click 1"}, "........", 1, 1},
        {"shift+click selects the range from the anchor", true, {"click 2", "shift+click 5"}, "..xxxx..", 5, 2},
        {"a second shift+click ranges from the same anchor",
         true,
         {"click 2", "shift+click 5", "shift+click 0"},
         "xxx.....",
         0,
         2},
        {"shift+click after ctrl+click ranges from the ctrl-clicked row alone",
         true,
         {"click 0", "ctrl+click 3", "shift+click 5"},
         "...xxx..",
         5,
         3},
        {"ctrl+shift+click adds the range and keeps the rest",
         true,
         {"click 0", "ctrl+click 3", "ctrl+shift+click 5"},
         "x..xxx..",
         5,
         3},
        {"a drag selects the rows passed over", true, {"press 1", "move 3", "move 4", "release"}, ".xxxx...", 4, 1},
        {"dragging back shrinks the range", true, {"press 1", "move 5", "move 2", "release"}, ".xx.....", 2, 1},
        {"a ctrl drag adds its range", true, {"click 6", "ctrl+press 1", "move 3", "release"}, ".xxx..x.", 3, 1},
        // Keys, extended list.
        {"home then shift+down twice selects rows 0 to 2",
         true,
         {"home", "shift+down", "shift+down"},
         "xxx.....",
         2,
         0},
        {"shift+down extends from the row the arrows reached",
         true,
         {"click 0", "down", "down", "shift+down", "shift+down"},
         "..xxx...",
         4,
         2},
        {"shift+up crosses back over the anchor",
         true,
         {"click 3", "shift+down", "shift+up", "shift+up", "shift+up"},
         ".xxx....",
         1,
         3},
        {"a plain arrow leaves one row selected", true, {"click 1", "shift+click 4", "down"}, ".....x..", 5, 5},
        {"shift+end then shift+home keep the anchor", true, {"click 3", "shift+end", "shift+home"}, "xxxx....", 0, 3},
        {"page down moves a page less one row", true, {"click 0", "pgdn", "shift+pgdn"}, "...xxxx.", 6, 3},
        {"page up from the end", true, {"end", "pgup"}, "....x...", 4, 4},
        {"ctrl+arrows move the current row alone and ctrl+space adds it",
         true,
         {"click 1", "ctrl+down", "ctrl+down", "ctrl+space"},
         ".x.x....",
         3,
         3},
        {"space selects the current row alone",
         true,
         {"click 1", "shift+click 3", "ctrl+down", "space"},
         "....x...",
         4,
         4},
        {"shift+space selects the range to the current row",
         true,
         {"click 1", "ctrl+down", "ctrl+down", "shift+space"},
         ".xxx....",
         3,
         1},
        {"ctrl+a selects every row and keeps the current row", true, {"click 2", "ctrl+a"}, "xxxxxxxx", 2, 2},
        {"shift+down after ctrl+a ranges from the anchor", true, {"click 2", "ctrl+a", "shift+down"}, "..xx....", 3, 2},
        {"a letter selects the next row starting with it", true, {"click 3", "char g"}, "......x.", 6, 6},
        {"down on the last row keeps that row alone", true, {"end", "shift+up", "down"}, ".......x", 7, 7},
        {"up with no current row selects the first", true, {"up"}, "x.......", 0, 0},
        // Single-selection list: the same actions without ranges.
        {"single: down moves the selection", false, {"click 2", "down"}, "...x....", 3, -2},
        {"single: ctrl+click selects the row alone", false, {"click 2", "ctrl+click 5"}, ".....x..", 5, -2},
        {"single: shift+click selects the row alone", false, {"click 2", "shift+click 5"}, ".....x..", 5, -2},
        {"single: shift+down moves the selection", false, {"click 2", "shift+down"}, "...x....", 3, -2},
        {"single: ctrl+a does nothing", false, {"click 1", "ctrl+a"}, ".x......", 1, -2},
        {"single: space keeps the selection", false, {"click 1", "space"}, ".x......", 1, -2},
        {"single: a drag moves the selection", false, {"press 1", "move 4", "release"}, "....x...", 4, -2},
        {"single: end, page up, home", false, {"end", "pgup", "home"}, "x.......", 0, -2},
        {"single: a letter selects the next row starting with it", false, {"click 2", "char G"}, "......x.", 6, -2},
    };
    return cases;
}

// One step in parsed form. Which fields count depends on op: row for Click, Press and Move, key
// for Key, ch for Char. The others keep their defaults.
struct SelectionStep {
    enum Op { Click, Press, Move, Release, Key, Char } op = Click;
    bool ctrl = false, shift = false;
    int row = -1;
    ListKey key = ListKey::Down;
    char ch = 0;
};

// Strips the modifier prefixes from the first word, then tries the mouse words, "release", "char"
// and last the key names. "ctrl+shift+click 5" gives Click with both flags and row 5; "shift+pgdn"
// gives Key with PageDown and shift.
inline SelectionStep parseSelectionStep(const std::string& text)
{
    SelectionStep s;
    std::istringstream in(text);
    std::string word;
    in >> word;
    // Takes the prefixes in either order until none is left. Searching backwards from position 0
    // can match only at the start of the word.
    for (;;) {
        if (word.rfind("ctrl+", 0) == 0) {
            s.ctrl = true;
            // The number erased is the prefix's length: 5 for "ctrl+", 6 for "shift+".
            word.erase(0, 5);
        } else if (word.rfind("shift+", 0) == 0) {
            s.shift = true;
            word.erase(0, 6);
        } else {
            break;
        }
    }
    struct Named {
        const char* word;
        ListKey key;
    };
    // The name "a" maps to SelectAll with or without ctrl, as the modifier travels in its own
    // flag; the cases write it "ctrl+a".
    static const Named keys[] = {{"up", ListKey::Up},       {"down", ListKey::Down},   {"home", ListKey::Home},
                                 {"end", ListKey::End},     {"pgup", ListKey::PageUp}, {"pgdn", ListKey::PageDown},
                                 {"space", ListKey::Space}, {"a", ListKey::SelectAll}};
    if (word == "click" || word == "press" || word == "move") {
        s.op = word == "click" ? SelectionStep::Click : word == "press" ? SelectionStep::Press : SelectionStep::Move;
        in >> s.row;
        return s;
    }
    if (word == "release") {
        s.op = SelectionStep::Release;
        return s;
    }
    if (word == "char") {
        // Reading a char skips the blank after the word, so "char g" gives 'g'. For the same
        // reason a space cannot be typed this way.
        s.op = SelectionStep::Char;
        in >> s.ch;
        return s;
    }
    for (const Named& k : keys)
        if (word == k.word) {
            s.op = SelectionStep::Key;
            s.key = k.key;
            return s;
        }
    // A misspelt step throws, so it cannot pass as a step that does nothing. The message carries
    // the whole text, prefixes included.
    throw std::invalid_argument("unknown step " + text);
}

// The selection of a list as one character per row.
inline std::string selectionOf(const Control& list)
{
    // Rows 2 and 3 selected out of eight give "..xx....". An empty list gives an empty string.
    std::string out;
    for (int r = 0; r < list.listCount(); ++r)
        out += list.selected(r) ? 'x' : '.';
    return out;
}

} // namespace forms::testing
