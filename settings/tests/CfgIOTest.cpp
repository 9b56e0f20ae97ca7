// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/CfgIO.h"
#include "tests/support/EnvVar.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <random>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

using sorv::CCfgIO;
using sorv::testing::EnvVar;
using sorv::testing::readAll;
using sorv::testing::realDataAvailable;
using sorv::testing::realDataPath;
using sorv::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Reads and writes in one fresh store, so an expected text checks the reading rules and the
// written form together. Nothing carries over from one input to the next.
std::string written(const std::string& input)
{
    CCfgIO c;
    c.parse(input);
    return c.serialize();
}

TEST(CfgIORead, LineRulesAndWrittenForm)
{
    // Each row holds a whole file and its normal form. Keys outside a named section go to one with
    // an empty name, written as "[]". That is why a tab before "[A]" matters: the line is no
    // header and has no '=', so it is lost, and k=v lands under "[]".
    struct Case {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"empty file", "", ""},
        {"two sections, one blank line between",
         "[Sorv.Default]\r\nUGame=UT2004\r\n\r\n\r\n[Sorv.Demo]\r\nDemoLoop=1\r\n",
         "[Sorv.Default]\r\nUGame=UT2004\r\n\r\n[Sorv.Demo]\r\nDemoLoop=1\r\n"},
        {"repeated section and key merge, first spelling kept",
         "[Sorv.Paths]\r\nupath=X\r\n[sorv.paths]\r\nUPATH=Y\r\n", "[Sorv.Paths]\r\nupath=Y\r\n"},
        {"split at the first '='", "[S]\r\na=b=c\r\n", "[S]\r\na=b=c\r\n"},
        {"empty key ignored", "[S]\r\n=x\r\n", "[S]\r\n"},
        {"blanks belong to key and value", "[S]\r\n  k = v \r\n", "[S]\r\n  k = v \r\n"},
        {"blanks around the brackets trimmed, inside kept", "  [ Name ]  \r\nk=v\r\n", "[ Name ]\r\nk=v\r\n"},
        {"only spaces are trimmed", "\t[A]\r\nk=v\r\n", "[]\r\nk=v\r\n"},
        {"key before the first header", "k=v\r\n[A]\r\n", "[]\r\nk=v\r\n\r\n[A]\r\n"},
        {"'=' inside a header", "[a=b]\r\nk=v\r\n", "[a=b]\r\nk=v\r\n"},
        {"one-character line is no header", "[\r\n]\r\n[]\r\n", "[]\r\n"},
        {"comments without '=' lost, with '=' kept", "[S]\r\n; plain\r\n;k=v\r\n", "[S]\r\n;k=v\r\n"},
        {"last line without line end", "[S]\r\nk=v", "[S]\r\nk=v\r\n"},
        {"section without keys", "[A]\r\n[B]\r\nk=v\r\n", "[A]\r\n\r\n[B]\r\nk=v\r\n"},
        {"empty value", "[S]\r\nk=\r\n", "[S]\r\nk=\r\n"},
        {"bytes are not decoded", "[S]\r\nk=\xE9\xff\x01\r\n", "[S]\r\nk=\xE9\xff\x01\r\n"},
        // Line ends: a lone LF ends a line too; LF-only files stay LF-only.
        {"LF only", "[A]\nk=v\n\n[B]\nj=w\n", "[A]\nk=v\n\n[B]\nj=w\n"},
        {"CR only", "[A]\rk=v\r", "[A]\r\nk=v\r\n"},
        {"mixed", "[A]\nk=v\r\nj=w\n", "[A]\r\nk=v\r\nj=w\r\n"},
        {"no line end at all", "[A]", "[A]\r\n"},
        {"CR LF is one line end, LF CR two", "[A]\n\rk=v\n\r", "[A]\r\nk=v\r\n"},
        // A UTF-8 byte-order mark at the start is skipped and written back.
        {"byte-order mark", "\xEF\xBB\xBF[Sorv.Default]\r\nUGame=UT2004\r\n",
         "\xEF\xBB\xBF[Sorv.Default]\r\nUGame=UT2004\r\n"},
        {"byte-order mark before a key", "\xEF\xBB\xBFk=v\r\n", "\xEF\xBB\xBF[]\r\nk=v\r\n"},
        {"byte-order mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
        {"byte-order mark later is text", "[A]\r\n\xEF\xBB\xBFk=v\r\n", "[A]\r\n\xEF\xBB\xBFk=v\r\n"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(written(tc.in), tc.out) << tc.what;
}

TEST(CfgIORead, MissingAndEmptyFiles)
{
    TempDir t;
    CCfgIO c;
    // The store is filled before the failing read, to show that a missing file leaves earlier
    // entries as they were.
    c.setValue("Sorv.Default", "UGame", "UT2004");
    EXPECT_FALSE(c.readCfg("Sorv2004.ini", t.path()));
    EXPECT_EQ(c.serialize(), "[Sorv.Default]\r\nUGame=UT2004\r\n");

    t.write("Empty.ini", "");
    // An empty file counts as a successful read, unlike a missing one. The section set above is
    // still there, as reading does not clear the store.
    EXPECT_TRUE(c.readCfg("Empty.ini", t.path() + "\\"));
    EXPECT_EQ(c.sectionCount(), 1);

    // A second read merges into what is there.
    t.write("More.ini", "[sorv.default]\nUGAME=UT\nProfile=0\n");
    // The file on disk is More.ini, so this also needs the file name to be found without regard to
    // case. The merge replaces the value of UGame but keeps its first spelling, and Profile comes
    // in as a new key.
    EXPECT_TRUE(c.readCfg("more.INI", t.path()));
    // The file read last had LF line ends only: so has the written form.
    EXPECT_EQ(c.serialize(), "[Sorv.Default]\nUGame=UT\nProfile=0\n");
}

TEST(CfgIOStore, LookupsByNameAndPosition)
{
    CCfgIO c;
    // setValue returns the key's 1-based position in its section. The third call differs in case
    // only, so it replaces the first value and returns 1 again instead of adding a third key.
    EXPECT_EQ(c.setValue("Sorv.Paths", "UPath", "C:\\UT2004\\"), 1);
    EXPECT_EQ(c.setValue("Sorv.Paths", "UExec", "System\\UT2004.exe"), 2);
    EXPECT_EQ(c.setValue("sorv.paths", "UPATH", "D:\\UT2004\\"), 1);
    EXPECT_EQ(c.getValue("sorv.paths", "upath"), "D:\\UT2004\\");
    EXPECT_EQ(c.fieldGetIdx("SORV.PATHS", 1), "UPath");
    EXPECT_EQ(c.getValueIdx("Sorv.Paths", 2), "System\\UT2004.exe");
    // With two keys the valid positions are 1 and 2; these lie just outside on both sides. Joining
    // the two results checks in one comparison that both are empty.
    for (int bad : {0, 3, -1})
        EXPECT_EQ(c.fieldGetIdx("Sorv.Paths", bad) + c.getValueIdx("Sorv.Paths", bad), "") << bad;
    EXPECT_EQ(c.sectionLen("Sorv.Paths"), 2);
    EXPECT_EQ(c.sectionLen("Nothing"), 0);
    EXPECT_EQ(c.fieldGetIdx("Nothing", 1), "");

    // Looking a key up in an absent section creates the section.
    EXPECT_EQ(c.getValue("Sorv.Demo", "DemoLoop"), "");
    EXPECT_EQ(c.sectionCount(), 2);
    EXPECT_EQ(c.serialize(), "[Sorv.Paths]\r\nUPath=D:\\UT2004\\\r\nUExec=System\\UT2004.exe\r\n\r\n[Sorv.Demo]\r\n");
    // Adding a section that exists in another letter case returns its present position and makes
    // no second one.
    EXPECT_EQ(c.sectionAdd("SORV.DEMO"), 2);
    EXPECT_EQ(c.sectionAdd("Sorv.Cache.Extensions"), 3);
    EXPECT_EQ(c.sectionName(3), "Sorv.Cache.Extensions");
    EXPECT_EQ(c.sectionName(4), "");

    // Names are compared whole, nothing trimmed.
    EXPECT_EQ(c.getValue("Sorv.Paths", " UPath"), "");
    // A missing key in an existing section adds nothing, so the count stays 3. The next look-up
    // has a blank after the section name; that is a different name, and so a fourth section
    // appears.
    EXPECT_EQ(c.sectionCount(), 3);
    EXPECT_EQ(c.getValue("Sorv.Paths ", "UPath"), "");
    EXPECT_EQ(c.sectionCount(), 4);
}

TEST(CfgIOStore, DeleteClosesTheGap)
{
    CCfgIO c;
    c.parse("[Cache]\nA=a.u\nB=b.u\nC=c.u\n");
    EXPECT_FALSE(c.valueDel("Cache", "D"));
    EXPECT_FALSE(c.valueDel("Other", "A"));
    // Unlike a look-up with getValue, a failed removal from an absent section must not create that
    // section.
    EXPECT_EQ(c.sectionCount(), 1);
    EXPECT_EQ(c.sectionLen("Cache"), 3);
    EXPECT_TRUE(c.valueDel("cache", "b"));
    EXPECT_EQ(c.sectionLen("Cache"), 2);
    // C was third and moves up to second once B is gone. It has to be found there by position and
    // still by name, so both ways of access must agree after a removal.
    EXPECT_EQ(c.fieldGetIdx("Cache", 2), "C");
    EXPECT_EQ(c.getValueIdx("Cache", 2), "c.u");
    EXPECT_EQ(c.getValue("Cache", "C"), "c.u");
    EXPECT_EQ(c.getValue("Cache", "B"), "");
    // A key added after a removal takes the next free position.
    EXPECT_EQ(c.setValue("Cache", "B", "again.u"), 3);
    EXPECT_EQ(c.serialize(), "[Cache]\nA=a.u\nC=c.u\nB=again.u\n");
}

// Random additions, replacements and removals against a plain list: the
// positions and lookups of a big section stay those of a linear scan.
TEST(CfgIOStore, BigSectionMatchesALinearModel)
{
    CCfgIO c;
    struct Entry {
        std::string key, lowered, value;
    };
    // The index in this vector plus one is the position the store should report. The key keeps its
    // first spelling for comparing names, and the lowered form serves the search.
    std::vector<Entry> model;
    // The fixed seed makes a failure come back at the same step in every run.
    std::mt19937 rng(2004);
    auto lower = [](std::string s) {
        for (char& ch : s)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    // Returns a 1-based position or 0 for an absent key, so that it can be compared directly with
    // what setValue returns.
    auto find = [&](const std::string& k) {
        const std::string lk = lower(k);
        for (std::size_t i = 0; i < model.size(); ++i)
            if (model[i].lowered == lk)
                return int(i) + 1;
        return 0;
    };
    for (int step = 0; step < 20000; ++step) {
        // 20000 steps over only 3000 numbers make the same keys come up again and again, so they
        // are replaced, removed and added anew, not just added once.
        const std::string number = std::to_string(rng() % 3000);
        const std::string key = (rng() % 2 ? "Key" : "KEY") + number;
        if (rng() % 4 == 0) {
            int pos = find(key);
            // The expected result is taken from the model before its entry is erased. Removing an
            // absent key is part of the test and must return false.
            ASSERT_EQ(c.valueDel("Cache", key), pos != 0);
            if (pos)
                model.erase(model.begin() + (pos - 1));
        } else {
            // The step number makes each value unique, so a value left over from an earlier write
            // would be noticed.
            std::string value = "v" + std::to_string(step);
            int pos = find(key);
            if (pos)
                model[std::size_t(pos - 1)].value = value;
            else
                model.push_back({key, lower(key), value});
            // The model is updated first: for a new key its size is already the position of the
            // entry just added. A replaced key must keep the position it had.
            ASSERT_EQ(c.setValue("Cache", key, value), pos ? pos : int(model.size()));
        }
    }
    ASSERT_EQ(c.sectionLen("Cache"), int(model.size()));
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(c.fieldGetIdx("Cache", int(i) + 1), model[i].key);
        ASSERT_EQ(c.getValueIdx("Cache", int(i) + 1), model[i].value);
        // Both names are given in another case than the stored one, so after all the removals the
        // look-up itself is tested and not only the order.
        ASSERT_EQ(c.getValue("CACHE", model[i].lowered), model[i].value);
    }
}

// Big texts take the path that sizes a section from the bytes left: what
// they hold must be what a small text's rules give, in every line-end form,
// and with a section that comes back after another.
TEST(CfgIORead, BigTextsReadLikeSmallOnes)
{
    // An independent statement of the merge rules: order keeps the place of a key's first
    // appearance, keys its first spelling and its last value.
    struct Model {
        std::vector<std::string> order;                                  // lower-cased keys, first position
        std::map<std::string, std::pair<std::string, std::string>> keys; // spelling, value
        void set(const std::string& k, const std::string& v)
        {
            std::string low = k;
            for (char& ch : low)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            // try_emplace leaves an existing entry untouched, which keeps the first spelling; only
            // the value is then replaced. The order grows for new keys alone, so a repeated key
            // does not move to the end.
            auto [it, added] = keys.try_emplace(low, k, v);
            if (added)
                order.push_back(low);
            else
                it->second.second = v;
        }
        std::string lines(const char* eol) const
        {
            std::string out;
            for (const auto& low : order)
                out += keys.at(low).first + "=" + keys.at(low).second + eol;
            return out;
        }
    };
    std::mt19937 rng(16);
    Model big, small;
    std::string text = "[Cache]\n";
    for (int i = 0; i < 30000; ++i) {
        // Every fifth line repeats an earlier key in another letter case.
        const int n = i % 5 == 4 ? int(rng() % unsigned(i)) : i;
        const std::string key = (i % 2 ? "Key" : "KEY") + std::to_string(n);
        const std::string value = "Package" + std::to_string(i) + (i % 7 == 0 ? "" : ".u");
        text += key + "=" + value + "\n";
        big.set(key, value);
        // These lines are not given to the model: having no '=', they must leave no trace in the
        // written form.
        if (i % 1000 == 0)
            text += "; a comment\n\n";
    }
    // The last header names the first section again in another case. Its keys must join the end of
    // [Cache], ahead of [Other] in the output, although they follow it in the text.
    text += "[Other]\nk=v\n[cache]\n";
    small.set("k", "v");
    // The last 1000 rounds repeat late0 to late999 and only change their values. The last key by
    // position is therefore late3999, which is checked below, and not the key of the last line.
    for (int i = 0; i < 5000; ++i) {
        const std::string key = "late" + std::to_string(i % 4000);
        text += key + "=" + std::to_string(i) + "\n";
        big.set(key, std::to_string(i));
    }
    const std::string expected = "[Cache]\n" + big.lines("\n") + "\n[Other]\n" + small.lines("\n");
    EXPECT_EQ(written(text), expected);

    auto replaced = [](std::string t, const std::string& eol) {
        std::string out;
        for (char ch : t)
            out += ch == '\n' ? eol : std::string(1, ch);
        return out;
    };
    const std::string crlf = replaced(expected, "\r\n");
    EXPECT_EQ(written(replaced(text, "\r\n")), crlf);
    // A text with lone CRs is expected back with CR LF, the same form as the CR LF text; only
    // LF-only input keeps its line ends.
    EXPECT_EQ(written(replaced(text, "\r")), crlf);

    CCfgIO c;
    c.parse(text);
    EXPECT_EQ(c.sectionLen("CACHE"), int(big.order.size()));
    EXPECT_EQ(c.fieldGetIdx("Cache", int(big.order.size())), "late3999");
    EXPECT_EQ(c.getValue("cache", "key0"), big.keys.at("key0").second);
}

// Copies are whole stores of their own; a moved-from store is empty and
// usable.
TEST(CfgIOStore, CopiesAndMovesKeepEveryEntry)
{
    CCfgIO a;
    a.parse("\xEF\xBB\xBF[Cache]\nA=a.u\nB=b.u\nC=c.u\n[S]\nk=v\n");
    // Removing and replacing before the copy means that the copy is taken from a store that has
    // been worked on, not from one fresh out of parse.
    a.valueDel("Cache", "B");
    a.setValue("Cache", "A", "again.u");
    const std::string form = a.serialize();

    CCfgIO copy(a);
    // The source is changed after the copy was made. If the two shared entries, the copy's written
    // form would change as well.
    a.setValue("Cache", "A", "changed.u");
    a.valueDel("S", "k");
    EXPECT_EQ(copy.serialize(), form);
    EXPECT_EQ(copy.fieldGetIdx("Cache", 2), "C");

    CCfgIO assigned;
    // This entry must be gone after the assignment, which replaces the content and does not merge
    // as a read does.
    assigned.setValue("Old", "x", "y");
    assigned = copy;
    copy.setValue("Cache", "D", "d.u");
    EXPECT_EQ(assigned.serialize(), form);

    CCfgIO moved(std::move(assigned));
    EXPECT_EQ(moved.serialize(), form);
    // The language promises only a valid state for a moved-from object; the store promises more.
    // It has no sections, its byte-order mark is gone, and the line ends are back to CR LF
    // although the text parsed at the start had LF.
    EXPECT_EQ(assigned.sectionCount(), 0);
    EXPECT_EQ(assigned.serialize(), "");
    assigned.setValue("New", "k", "v");
    EXPECT_EQ(assigned.serialize(), "[New]\r\nk=v\r\n");
    EXPECT_EQ(moved.serialize(), form);
}

// An extraction with delete reads the key at a row's position, removes it
// and goes on with the next rows: positions stay dense throughout, and the
// store keeps working after most of a big section is gone.
TEST(CfgIOStore, RemovalsByPositionKeepPositionsDense)
{
    std::string text = "[Cache]\n";
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        text += "K" + std::to_string(i) + "=F" + std::to_string(i) + ".u\n";
    CCfgIO c;
    c.parse(text);
    int removed = 0;
    for (int row = 0; row < n; ++row) {
        if (row % 4 == 3)
            continue; // three rows of four are selected
        // Each removal shifts the later rows down by one. At row 4, three rows are gone and K3
        // stands first, so K4 is at 4 - 3 + 1 = 2.
        const int pos = row - removed + 1;
        ASSERT_EQ(c.fieldGetIdx("Cache", pos), "K" + std::to_string(row));
        ASSERT_EQ(c.getValueIdx("Cache", pos), "F" + std::to_string(row) + ".u");
        ASSERT_TRUE(c.valueDel("Cache", c.fieldGetIdx("Cache", pos)));
        ++removed;
    }
    // Every fourth row is left, 5000 in all: K3, K7, K11 and so on. The j-th survivor is thus K(4j
    // - 1), as the loop further down expects.
    ASSERT_EQ(c.sectionLen("Cache"), n / 4);
    std::string expected = "[Cache]\n";
    for (int i = 3; i < n; i += 4)
        expected += "K" + std::to_string(i) + "=F" + std::to_string(i) + ".u\n";
    EXPECT_EQ(c.serialize(), expected);
    for (int j = 1; j <= n / 4; ++j)
        ASSERT_EQ(c.fieldGetIdx("Cache", j), "K" + std::to_string(4 * j - 1));
    // After three quarters of the section are gone, a look-up in another case still finds K3 in
    // first place, and a new key goes right behind the last survivor.
    EXPECT_EQ(c.setValue("Cache", "k3", "G.u"), 1);
    EXPECT_EQ(c.setValue("Cache", "New", "N.u"), n / 4 + 1);
    EXPECT_FALSE(c.valueDel("Cache", "K0"));
}

TEST(CfgIOStore, SplitEqual)
{
    struct Case {
        std::string in, sep;
        bool found;
        std::string par, val;
    } cases[] = {
        {"a=b=c", "=", true, "a", "b=c"}, {"=x", "=", true, "", "x"},
        {"k=", "=", true, "k", ""},       {"no separator", "=", false, "old-par", "old-val"},
        {"a: b", ": ", true, "a", "b"},   {"abc", "", false, "old-par", "old-val"},
    };
    for (const auto& tc : cases) {
        // Recognizable old contents show that both outputs stay untouched when the separator is
        // not found, and that is also the outcome for an empty separator. When it is found, both
        // are overwritten, even with an empty part.
        std::string par = "old-par", val = "old-val";
        EXPECT_EQ(CCfgIO::splitEqual(par, val, tc.in, tc.sep), tc.found) << tc.in;
        EXPECT_EQ(par, tc.par) << tc.in;
        EXPECT_EQ(val, tc.val) << tc.in;
    }
}

TEST(CfgIORead, ByteOrderMarkIsNoPartOfTheFirstSection)
{
    TempDir t;
    t.write("Sorv2004.ini", "\xEF\xBB\xBF[Sorv.Default]\r\nUGame=UT2003\r\n\r\n[Sorv.Paths]\r\nUPath=C:\\UT\\\r\n");
    CCfgIO c;
    ASSERT_TRUE(c.readCfg("Sorv2004.ini", t.path()));
    // Had the mark stayed attached to the first line, "[" would not be its first character and the
    // header would be missed.
    EXPECT_EQ(c.getValue("Sorv.Default", "UGame"), "UT2003");
    EXPECT_EQ(c.sectionName(1), "Sorv.Default");
    EXPECT_EQ(c.sectionCount(), 2);
    c.setValue("Sorv.Default", "UGame", "UT2004");
    ASSERT_TRUE(c.writeCfg("Sorv2004.ini", t.path()));
    // The mark and the CR LF line ends come back through the file, and the replaced value stays in
    // its place.
    EXPECT_EQ(t.read("Sorv2004.ini"),
              "\xEF\xBB\xBF[Sorv.Default]\r\nUGame=UT2004\r\n\r\n[Sorv.Paths]\r\nUPath=C:\\UT\\\r\n");
}

TEST(CfgIOWrite, ReadOnlyFileIsLeftAlone)
{
    // No write permission bit: the file stays, for root too.
    TempDir t;
    const std::string file = t.write("Cache.ini", "[Cache]\r\nA=a.u\r\n");
    ::chmod(file.c_str(), 0444);
    CCfgIO c;
    ASSERT_TRUE(c.readCfg("Cache.ini", t.path()));
    // The store now differs from the file, so a write that went through would show in the last
    // check. Write permission on the folder alone would let a rename replace the file, so the
    // refusal has to come from the file's own permission bits.
    c.valueDel("Cache", "A");
    const plat::Result r = c.writeCfg("Cache.ini", t.path());
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, "File is read-only");
    EXPECT_EQ(CCfgIO::nativePath("Cache.ini", t.path()), file);
    EXPECT_EQ(t.read("Cache.ini"), "[Cache]\r\nA=a.u\r\n");
}

TEST(CfgIOWrite, ProgramFolderAndAtomicReplacement)
{
    TempDir t;
    EnvVar home("SORVANE_HOME", t.path());
    // An empty folder stands for the program folder, which SORVANE_HOME sets here. The parts are
    // joined with a backslash whatever the platform; nativePath gives the path for the host
    // system.
    EXPECT_EQ(CCfgIO::composePath("Sorv2004.ini", ""), t.path() + "\\Sorv2004.ini");
    EXPECT_EQ(CCfgIO::composePath("Cache.ini", "C:\\UT2004\\Cache\\"), "C:\\UT2004\\Cache\\Cache.ini");
    // A folder with or without its closing backslash gives the same path, with neither a doubled
    // nor a missing separator.
    EXPECT_EQ(CCfgIO::composePath("Cache.ini", "C:\\UT2004\\Cache"), "C:\\UT2004\\Cache\\Cache.ini");

    CCfgIO c;
    c.setValue("Sorv.Default", "UGame", "UT2004");
    ASSERT_TRUE(c.writeCfg("Sorv2004.ini", ""));
    EXPECT_EQ(t.read("Sorv2004.ini"), "[Sorv.Default]\r\nUGame=UT2004\r\n");

    CCfgIO empty;
    // A store without sections still creates its file, with no bytes in it.
    ASSERT_TRUE(empty.writeCfg("Empty.ini", ""));
    EXPECT_TRUE(fs::exists(t / "Empty.ini"));
    EXPECT_EQ(fs::file_size(t / "Empty.ini"), 0u);

#if !defined(_WIN32) // a file-size limit (RLIMIT_FSIZE) makes the write fail
    // A failing write keeps the old file and says where and why.
    for (int i = 0; i < 2000; ++i)
        c.setValue("Sorv.Default", "Key" + std::to_string(i), std::string(20, 'x'));
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process. When it is ignored, the write fails with an error
    // instead, which writeCfg can report.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the saved value can be put back without special rights.
    // The 2000 keys with 20-byte values come to far more than 1024 bytes.
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const plat::Result tooBig = c.writeCfg("Sorv2004.ini", "");
    EXPECT_FALSE(tooBig);
    EXPECT_EQ(tooBig.error, "File too large");
    EXPECT_EQ(CCfgIO::nativePath("Sorv2004.ini", ""), t / "Sorv2004.ini");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(t.read("Sorv2004.ini"), "[Sorv.Default]\r\nUGame=UT2004\r\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t.path()))
        names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before comparing. The
    // exact list also shows that the failed write left no temporary file behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Empty.ini", "Sorv2004.ini"}));
#endif

    // A missing folder makes the write fail; it is not created on the way.
    EXPECT_FALSE(c.writeCfg("x.ini", t / "missing\\"));
}

// The real files as the games wrote them: every entry survives a read and a
// write, the line ends stay LF, and the written form is stable.
TEST(CfgIORealFiles, RoundTrip)
{
    if (!realDataAvailable())
        GTEST_SKIP() << "the real game files are not available";
    const char* files[] = {
        "ut2004/Cache/Cache.ini",  "ut2004/System/UT2004.ini",         "ut2004/System/User.ini",
        "ut99/Cache/cache.ini",    "ut99/System/UnrealTournament.ini", "ut99/System/User.ini",
        "ut99/System/Default.ini", "ut99/System/DefUser.ini",
    };
    for (const char* rel : files) {
        TempDir t;
        const std::string original = readAll(realDataPath(rel));
        t.write("in.ini", original);

        // A model of the rules: per lower-cased section and key, the last value.
        std::map<std::pair<std::string, std::string>, std::string> model;
        std::istringstream lines(original);
        std::string section;
        auto lower = [](std::string s) {
            for (char& ch : s)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            return s;
        };
        // getline splits at LF only, which suits these files; a CR would stay at the end of the
        // model's values.
        for (std::string line; std::getline(lines, line);) {
            std::string trimmed = line;
            // On a line of blanks the first search returns npos and everything is erased. The
            // second search then gives npos as well, and npos + 1 wraps to 0, which is a valid
            // position in the empty string.
            trimmed.erase(0, trimmed.find_first_not_of(' '));
            trimmed.erase(trimmed.find_last_not_of(' ') + 1);
            // The size is tested first because front and back must not be called on an empty
            // string. Only the header test uses the trimmed text: keys and values are cut from the
            // line itself, so their blanks count.
            if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']')
                section = lower(trimmed.substr(1, trimmed.size() - 2));
            else if (auto eq = line.find('='); eq != std::string::npos && eq > 0)
                model[{section, lower(line.substr(0, eq))}] = line.substr(eq + 1);
        }

        CCfgIO c;
        ASSERT_TRUE(c.readCfg("in.ini", t.path())) << rel;
        int entries = 0;
        for (int s = 1; s <= c.sectionCount(); ++s)
            entries += c.sectionLen(c.sectionName(s));
        // The total catches entries that are in the store but not in the model, which the look-ups
        // that follow could not notice.
        EXPECT_EQ(entries, int(model.size())) << rel;
        for (const auto& [key, value] : model)
            ASSERT_EQ(c.getValue(key.first, key.second), value) << rel << " [" << key.first << "] " << key.second;

        ASSERT_TRUE(c.writeCfg("out.ini", t.path()));
        const std::string out = t.read("out.ini");
        EXPECT_EQ(out.find('\r'), std::string::npos) << rel;
        CCfgIO again;
        ASSERT_TRUE(again.readCfg("out.ini", t.path()));
        ASSERT_TRUE(again.writeCfg("again.ini", t.path()));
        // The second output is compared with the first, not with the game's file, because
        // comments, repeated keys and extra blank lines may already have dropped out in the first
        // pass.
        EXPECT_EQ(t.read("again.ini"), out) << rel;
    }

    // The cache indexes are in the written form but for the game's closing
    // blank line: without it they come back byte for byte.
    for (const char* rel : {"ut2004/Cache/Cache.ini", "ut99/Cache/cache.ini"}) {
        TempDir t;
        std::string original = readAll(realDataPath(rel));
        ASSERT_TRUE(original.ends_with("\n\n")) << rel;
        // One of the two closing line ends is taken off, since the written form has a blank line
        // only between sections and none at the end.
        original.pop_back();
        t.write("Cache.ini", original);
        CCfgIO c;
        ASSERT_TRUE(c.readCfg("Cache.ini", t.path()));
        // Makes sure that a real index was read, so the comparison does not pass on a nearly empty
        // file.
        EXPECT_GT(c.sectionLen("Cache"), 40);
        ASSERT_TRUE(c.writeCfg("Cache.ini", t.path()));
        EXPECT_EQ(t.read("Cache.ini"), original) << rel;
    }
}

} // namespace
