// SPDX-License-Identifier: MIT
// The packet dump written by Vd_GetFileInfo, byte for byte.
#include "VdTestSupport.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csignal>
#include <functional>
#include <random>

using namespace vdtest;
namespace vt = vandrel::testing;

namespace {

// Closes each message in the dump, also one whose text holds no word, so an empty message still
// leaves a line.
const std::string kDashes(50, '-');

// The dump of messages given as their words.
std::string dumpOf(const std::vector<std::vector<std::string>>& messages)
{
    // {{"A", "B"}, {}} gives the lines A, B, dashes, dashes. An inner list without words is a
    // message with empty text; a message that writes nothing has no list at all.
    std::string out;
    for (const auto& words : messages) {
        for (const std::string& w : words)
            out += w + "\r\n";
        out += kDashes + "\r\n";
    }
    return out;
}

// Packs each text as one message with a two-byte length, the form the dump reads. With the
// one-byte form the first letter would be lost, as one_byte_length_is_read_as_two shows.
vt::Packet twoByte(std::vector<std::string> texts, bool fullSize = false)
{
    vt::Packet p;
    for (std::string& t : texts)
        p.messages.emplace_back(std::move(t), vt::LengthForm::TwoBytes);
    p.fullSize = fullSize;
    return p;
}

// Takes the decoded bytes as they are, length bytes and closing zeros included, so a case can end
// a packet in the middle of a message.
vt::Packet handMade(std::vector<uint8_t> bytes, uint8_t terminator = 0)
{
    vt::Packet p;
    // The marker follows the six header bytes at offset 6, so the caller's first byte lies at
    // offset 7 of the packet, where its first message starts.
    bytes.insert(bytes.begin(), 0x80);
    p.decoded = bytes;
    p.terminator = terminator;
    return p;
}

struct DumpCase {
    // Also becomes part of the test's name through the lambda at the instantiation, so it must be
    // unique and made of letters, digits and underscores.
    std::string name;
    std::function<void(vt::DemoWriter&)> build;
    // One inner list for each message that reaches the dump, in file order, as dumpOf takes them.
    std::vector<std::vector<std::string>> words;
    std::vector<Captured> messages;
};

// GoogleTest finds this overload through the type's namespace and prints a failing case by its
// name; without it the report shows the struct's raw bytes.
void PrintTo(const DumpCase& c, std::ostream* os)
{
    *os << c.name;
}

// Shown when the dump reads on to the end of the demo. The number is what the last read got: 0
// after a complete frame, 5 in frame_cut_short.
const Captured kEnd{"Letti: 0", "FINE...", 0x40};

// Each row must give VD_OK, also where a packet stops the dump early. The message list tells the
// two apart: a count after reading to the end of the file, nothing after a refused packet.
std::vector<DumpCase> dumpCases()
{
    std::vector<DumpCase> cases;
    cases.push_back({"messages_of_every_packet_to_the_end",
                     [](vt::DemoWriter& w) {
                         w.add(twoByte({"USES PKG=Engine FNAME=Engine.u", "A   B  C"}));
                         w.add(twoByte({"WELCOME LEVEL=DM-Rankin TICKRATE=30"}));
                         // These frames add no line to the expected dump, and the packets behind
                         // them are still read.
                         w.addFillerFrames(2, 40);
                         // This packet follows WELCOME, the message at which FindNextPack ends its
                         // walk; the dump goes on to the end of the file.
                         w.add(twoByte({"PKG=After  ", "  lead"}, true));
                     },
                     {{"USES", "PKG=Engine", "FNAME=Engine.u"},
                      {"A", "B", "C"},
                      {"WELCOME", "LEVEL=DM-Rankin", "TICKRATE=30"},
                      {"PKG=After"},
                      {"lead"}},
                     {kEnd}});
    cases.push_back({"one_byte_length_is_read_as_two",
                     [](vt::DemoWriter& w) {
                         vt::Packet p;
                         // The dump skips two bytes before a text whatever the length form. Here
                         // the second of them is the U of USES, so the first word comes out as
                         // SES.
                         p.messages = {vt::Message("USES PKG=x", vt::LengthForm::OneByte)};
                         w.add(p);
                     },
                     {{"SES", "PKG=x"}},
                     {kEnd}});
    cases.push_back({"refused_terminator_ends_the_dump",
                     [](vt::DemoWriter& w) {
                         w.add(twoByte({"PKG=One"}));
                         // The last byte is 0x03 where the short packets below end in 0x04. That
                         // is enough for a refusal, and the packet behind it is not reached.
                         w.addRawPacket({0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x41, 0x42, 0x03});
                         w.add(twoByte({"PKG=Never"}));
                     },
                     {{"PKG=One"}},
                     {}});
    cases.push_back({"packet_over_512_ends_the_dump",
                     [](vt::DemoWriter& w) {
                         w.add(twoByte({"PKG=One"}));
                         // All 600 bytes are in the file, so the size alone stops the dump. A read
                         // that came up short would show a message with its count, and this row
                         // expects none.
                         w.addFrame(600, std::vector<uint8_t>(600, 0x20));
                     },
                     {{"PKG=One"}},
                     {}});
    // No header bytes are checked: a packet too short to hold a message ends only its own walk.
    cases.push_back({"short_packets_end_only_their_own_walk",
                     [](vt::DemoWriter& w) {
                         w.add(twoByte({"PKG=One"}));
                         for (size_t size = 1; size <= 8; ++size) {
                             std::vector<uint8_t> bytes(size, 0x41);
                             // With 0x03 here the first of these packets would end the whole dump.
                             // Even at 8 bytes nothing lies between the six header bytes, the
                             // marker and this last byte.
                             bytes.back() = 0x04;
                             w.addRawPacket(bytes);
                         }
                         w.add(twoByte({"PKG=Two"}));
                     },
                     {{"PKG=One"}, {"PKG=Two"}},
                     {kEnd}});
    cases.push_back({"empty_packet_is_refused_by_the_decoder",
                     [](vt::DemoWriter& w) {
                         w.add(twoByte({"PKG=One"}));
                         // A packet of one byte is passed over, as the row above shows, but one of
                         // no bytes stops the dump, and without a message.
                         w.addRawPacket({});
                         w.add(twoByte({"PKG=Never"}));
                     },
                     {{"PKG=One"}},
                     {}});
    cases.push_back({"frame_cut_short",
                     [](vt::DemoWriter& w) {
                         w.add(twoByte({"PKG=One"}));
                         w.addFrame(100, {1, 2, 3, 4, 5});
                     },
                     {{"PKG=One"}},
                     {{"Letti: 5", "FINE...", 0x40}}});
    cases.push_back({"zero_at_offset_7_writes_nothing",
                     [](vt::DemoWriter& w) {
                         // The first length byte is zero, which ends the walk of this packet
                         // before any text, so not even the dashes are written.
                         w.add(handMade({0x00, 0x00, 0x41, 0x41, 0x00}));
                         w.add(twoByte({"PKG=Two"}));
                     },
                     {{"PKG=Two"}},
                     {kEnd}});
    cases.push_back({"two_bytes_past_the_packet_end",
                     [](vt::DemoWriter& w) {
                         // Only one byte follows the marker, so the second length byte would lie
                         // past the end and there is no message. One byte more, as in the next
                         // case, is enough for an empty one.
                         w.add(handMade({0x05}));
                         w.add(twoByte({"PKG=Next"}));
                     },
                     {{"PKG=Next"}},
                     {kEnd}});
    // The two bytes are the packet's last ones: the text is the zero after the packet.
    cases.push_back({"two_bytes_ending_the_packet_give_an_empty_message",
                     [](vt::DemoWriter& w) {
                         w.add(handMade({0x05, 0x00}));
                         // A text ends at its zero, not where its length bytes say: 0x41, 0x00
                         // stands before PKG=A here and before an empty text in the next case. The
                         // closing 0x41, 0x07 are again two length bytes with nothing behind them.
                         std::vector<uint8_t> bytes{0x41, 0x00, 'P', 'K', 'G', '=', 'A', 0x00, 0x41, 0x07};
                         w.add(handMade(bytes, 0x04));
                         w.add(twoByte({"PKG=Next"}));
                     },
                     {{}, {"PKG=A"}, {}, {"PKG=Next"}},
                     {kEnd}});
    cases.push_back({"empty_text_writes_the_dashes",
                     [](vt::DemoWriter& w) {
                         // The first zero belongs to the length and the second ends the empty
                         // text. The third stands where the next message would start and ends the
                         // walk, so the dashes come once.
                         w.add(handMade({0x41, 0x00, 0x00, 0x00}));
                     },
                     {{}},
                     {kEnd}});
    cases.push_back({"text_reaching_the_packet_end",
                     [](vt::DemoWriter& w) {
                         const std::string t = "PKG=End1";
                         std::vector<uint8_t> bytes{0x49, 0x00};
                         bytes.insert(bytes.end(), t.begin(), t.end());
                         // No zero follows the text inside the packet: it runs up to the packet's
                         // end and must still come out whole, with the next packet unharmed.
                         w.add(handMade(bytes, 0x04));
                         w.add(twoByte({"PKG=Next"}));
                     },
                     {{"PKG=End1"}, {"PKG=Next"}},
                     {kEnd}});
    return cases;
}

class DumpFiles : public CapturingTest {};

// The parameter comes through WithParamInterface because CapturingTest is already a fixture;
// TestWithParam would bring in a second ::testing::Test base.
class DumpTable : public CapturingTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(DumpTable, WritesTheWordsOfEachMessage)
{
    const DumpCase& c = GetParam();
    vt::DemoWriter w;
    c.build(w);
    w.write(m_dir.path() / "duel.dem");
    EXPECT_EQ(Vd_GetFileInfo("duel.dem", m_dir.folder().c_str()), VD_OK);
    // The dump is named after the whole demo name, extension included. Whole files are compared,
    // so a surplus line or a lone line feed fails too.
    EXPECT_EQ(readFile(m_dir.path() / "duel.dempacks.txt"), dumpOf(c.words));
    EXPECT_EQ(capturedMessages(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(Dump, DumpTable, ::testing::ValuesIn(dumpCases()),
                         [](const auto& info) { return info.param.name; });

// Texts of every shape the dump splits: runs of one to three spaces, leading and trailing
// ones, words of one to forty bytes of any value but the space and zero, and texts from
// empty to a whole packet, against the words a plain split gives.
TEST_F(DumpFiles, WordsOfRandomTextsMatchAPlainSplit)
{
    // The seed is fixed and the standard defines the sequence of mt19937, so a failure comes back
    // on each run. The distributions of the library may differ between implementations, hence the
    // plain remainder in below.
    std::mt19937 random(20261222);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    vt::DemoWriter w;
    std::vector<std::vector<std::string>> expected;
    for (int iPacket = 0; iPacket < 400; ++iPacket) {
        std::vector<std::string> texts;
        // Room after the marker: 504 bytes, each message with its two length bytes and zero.
        int room = 504;
        const int count = 1 + below(4);
        for (int iMessage = 0; iMessage < count && room > 3; ++iMessage) {
            // At least one byte of room is left here, so the argument of below stays positive.
            // With all 504 bytes free the length is 0 to 318 or 0 to 60; with 183 left it is at
            // most 180.
            const int length = below(std::min(room - 3, below(3) == 0 ? 318 : 60) + 1);
            std::string text;
            std::vector<std::string> words;
            // The last word may run past the wanted length; the resize below cuts it off. The size
            // is then never below the length, so resize adds no zero bytes, which would end the
            // text early.
            while (static_cast<int>(text.size()) < length) {
                if (below(3) == 0 || !text.empty()) {
                    text.append(1 + static_cast<size_t>(below(4) == 0 ? below(3) : 0), ' ');
                }
                std::string word;
                const int wordLength = 1 + (below(4) == 0 ? below(40) : below(12));
                for (int i = 0; i < wordLength; ++i) {
                    // Values 1 to 255: a zero would end the text, and a space would split the
                    // word, so it becomes x.
                    char c = static_cast<char>(1 + below(255));
                    word += c == ' ' ? 'x' : c;
                }
                text += word;
            }
            text.resize(static_cast<size_t>(length));
            if (below(5) == 0 && !text.empty())
                text.back() = ' ';
            // Splits the finished text, after the cut and the trailing space. For " AB  C" a goes
            // 0, 1, 4, 5 and b 0, 3, 4, 6: only 1 to 3 and 5 to 6 hold a word.
            for (size_t a = 0; a < text.size();) {
                // Without a further space find gives npos, the largest size_t, which min turns
                // into the end of the text.
                const size_t b = std::min(text.find(' ', a), text.size());
                if (b > a)
                    words.push_back(text.substr(a, b - a));
                a = b + 1;
            }
            room -= length + 3;
            texts.push_back(text);
            // Pushed even when empty, since a text of nothing but spaces still gets its dashes.
            expected.push_back(words);
        }
        w.add(twoByte(texts));
    }
    w.write(m_dir.path() / "random.dem");
    EXPECT_EQ(Vd_GetFileInfo("random.dem", m_dir.folder().c_str()), VD_OK);
    const std::string dump = readFile(m_dir.path() / "random.dempacks.txt");
    const std::string want = dumpOf(expected);
    // Where they part, with some bytes before.
    const size_t at = static_cast<size_t>(std::mismatch(dump.begin(), dump.end(), want.begin(), want.end()).first -
                                          dump.begin());
    // Starts 60 bytes before the first difference, or at 0. This never lies past the shorter
    // string, so substr cannot throw, and the 120 bytes always take in the differing place.
    const size_t from = at < 60 ? 0 : at - 60;
    EXPECT_EQ(dump.substr(from, 120), want.substr(from, 120)) << "at byte " << at;
    EXPECT_EQ(dump.size(), want.size());
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order of a directory iterator is unspecified, so without sorting the comparisons could
    // fail by chance.
    std::sort(names.begin(), names.end());
    return names;
}

size_t openDescriptors()
{
    return portable::openFileCount();
}

TEST_F(DumpFiles, DumpReplacesAnOlderFile)
{
    vt::DemoWriter w;
    w.add(twoByte({"PKG=New"}));
    w.write(m_dir.path() / "r.demo4");
    // Far longer than the new dump of 61 bytes, so any rest of the old file would show.
    writeBytes(m_dir.path() / "r.demo4packs.txt", std::vector<uint8_t>(5000, 'x'));
    EXPECT_EQ(Vd_GetFileInfo("r.demo4", m_dir.folder().c_str()), VD_OK);
    EXPECT_EQ(Vd_GetFileInfo("r.demo4", m_dir.folder().c_str()), VD_OK);
    EXPECT_EQ(readFile(m_dir.path() / "r.demo4packs.txt"), dumpOf({{"PKG=New"}}));
    // The new dump is written beside the old one and takes its place: nothing else stays.
    EXPECT_EQ(namesIn(m_dir.path()), (std::vector<std::string>{"r.demo4", "r.demo4packs.txt"}));
}

TEST_F(DumpFiles, DumpThatCannotBeCreatedClosesTheDemo)
{
    vt::DemoWriter w;
    w.add(twoByte({"PKG=New"}));
    w.write(m_dir.path() / "c.demo4");
    // A folder where the dump would go cannot be opened as a file, also for root.
    fs::create_directory(m_dir.path() / "c.demo4packs.txt");
    // Taken after the demo is written; only the difference counts, as the test program has open
    // files of its own.
    const size_t before = openDescriptors();
    EXPECT_EQ(Vd_GetFileInfo("c.demo4", m_dir.folder().c_str()), VD_FILE_ERROR);
    EXPECT_EQ(openDescriptors(), before);
    const std::string dumpPath = m_dir.folder() + "c.demo4packs.txt";
    EXPECT_EQ(capturedMessages(),
              (std::vector<Captured>{{"Unable to create output file.\n\nFullPath: " + dumpPath, "UTVandrel", 0x30}}));
    EXPECT_EQ(namesIn(m_dir.path()), (std::vector<std::string>{"c.demo4", "c.demo4packs.txt"}));
    EXPECT_TRUE(fs::is_directory(m_dir.path() / "c.demo4packs.txt"));
}

TEST_F(DumpFiles, DumpOfAMissingDemo)
{
    EXPECT_EQ(Vd_GetFileInfo("none.demo4", m_dir.folder().c_str()), VD_FILE_ERROR);
    EXPECT_FALSE(fs::exists(m_dir.path() / "none.demo4packs.txt"));
    EXPECT_EQ(capturedMessages(),
              (std::vector<Captured>{{"Unable to open specified file.\n\nFullPath: " + m_dir.folder() + "none.demo4",
                                      "UTVandrel", 0x30}}));
}

#if !defined(_WIN32) // a file-size limit in a forked child
// A write that fails (here at the file-size limit) ends the dump with VD_FILE_ERROR after
// its warning. With no older dump, the dump keeps what was written before the failure; an
// older dump is left as it was. No other file stays behind.
TEST_F(DumpFiles, DumpWhoseWriteFailsReportsIt)
{
    vt::DemoWriter w;
    vt::Packet packet = twoByte({"USES PKG=Package FNAME=Package.u SIZE=123456 GUID=5C1E7B2A4F7D11D9A0B1C2D3E4F50617",
                                 "WELCOME LEVEL=DM-Rankin TICKRATE=30"});
    w.add(packet);
    // With the packet added above there are 1501, each giving 231 bytes of dump, 346731 in all.
    for (int i = 0; i < 1500; ++i)
        w.addRawPacket(vt::buildPacket(packet, false));
    w.write(m_dir.path() / "full.demo4");
    const fs::path dumpPath = m_dir.path() / "full.demo4packs.txt";
    ASSERT_EQ(Vd_GetFileInfo("full.demo4", m_dir.folder().c_str()), VD_OK);
    const std::string whole = readFile(dumpPath);
    ASSERT_GT(whole.size(), 100000u); // more than one buffer of output
    const Captured failure{"Unable to write output file.\n\nFullPath: " + dumpPath.string(), "UTVandrel", 0x30};
    const std::string older = "an older dump\r\n";

    for (bool olderDump : {false, true}) {
        // The limits fail at the first byte, within the first line, after a good part of the
        // output, and at the very last byte; the whole size must just suffice.
        for (size_t limit : {size_t{0}, size_t{10}, size_t{70000}, whole.size() - 1, whole.size()}) {
            fs::remove(dumpPath);
            if (olderDump)
                writeBytes(dumpPath, std::vector<uint8_t>(older.begin(), older.end()));
            // The hard limit is lowered too, and an ordinary process cannot raise it again, so
            // this happens in a child. SIGXFSZ is ignored there because it would otherwise kill
            // the process instead of letting the write fail.
            ChildRun run = runInChild([&] {
                ::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit rl {
                    static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)
                };
                ::setrlimit(RLIMIT_FSIZE, &rl);
                return Vd_GetFileInfo("full.demo4", m_dir.folder().c_str());
            });
            ASSERT_TRUE(run.finished) << limit;
            if (limit < whole.size()) {
                EXPECT_EQ(run.result, VD_FILE_ERROR) << limit;
                EXPECT_EQ(run.messages, (std::vector<Captured>{failure})) << limit;
                // At limit 0 without an older dump this is an empty file, which the check of the
                // names below still expects.
                EXPECT_EQ(readFile(dumpPath), olderDump ? older : whole.substr(0, limit)) << limit;
            } else {
                EXPECT_EQ(run.result, VD_OK);
                EXPECT_EQ(run.messages, (std::vector<Captured>{kEnd}));
                EXPECT_EQ(readFile(dumpPath), whole) << limit;
            }
            EXPECT_EQ(namesIn(m_dir.path()), (std::vector<std::string>{"full.demo4", "full.demo4packs.txt"}))
                << limit << " older " << olderDump;
        }
    }
}
#endif

// The dump path adds 9 characters, so the demo path may hold at most 250.
TEST_F(DumpFiles, DumpDemoPathOfAtMost250Characters)
{
    std::string folder = m_dir.folder();
    // Adds components of at most 60 letters until the folder has 180 or 181 characters. From 100
    // it goes to 161, then 19 letters and a slash make 181.
    while (folder.size() < 180)
        folder += std::string(std::min<size_t>(60, 180 - folder.size()), 'd') + "/";
    fs::create_directories(folder);
    // 250 and the 9 added characters make 259; 251 would make 260. The second is refused as a demo
    // that cannot be opened, before any dump exists.
    for (size_t total : {250u, 251u}) {
        capturedMessages().clear();
        const std::string file = std::string(total - folder.size() - 4, 'f') + ".dem";
        vt::DemoWriter w;
        w.add(twoByte({"PKG=Long"}));
        w.write(folder + file);
        const int32_t result = Vd_GetFileInfo(file.c_str(), folder.c_str());
        if (total == 250) {
            EXPECT_EQ(result, VD_OK);
            EXPECT_EQ(readFile(folder + file + "packs.txt"), dumpOf({{"PKG=Long"}}));
            EXPECT_EQ(capturedMessages(), (std::vector<Captured>{kEnd}));
        } else {
            EXPECT_EQ(result, VD_FILE_ERROR);
            EXPECT_FALSE(fs::exists(folder + file + "packs.txt"));
            EXPECT_EQ(capturedMessages(),
                      (std::vector<Captured>{
                          {"Unable to open specified file.\n\nFullPath: " + folder + file, "UTVandrel", 0x30}}));
        }
    }
}

} // namespace
