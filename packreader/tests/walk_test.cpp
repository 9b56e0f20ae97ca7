// SPDX-License-Identifier: MIT
// Walks over demos built by the demo writer and from hand-made packets.
#include "VdTestSupport.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>

using namespace vdtest;
namespace vt = vandrel::testing;

namespace {

using Build = std::function<void(vt::DemoWriter&)>;

// One demo and what walking it must give. The build function only fills a writer; the test writes
// the file and walks it.
struct WalkCase {
    std::string name;
    Build build;
    std::vector<Entry> entries;
    // VD_WALK_END in every case of the table, for a normal end as well as for a refused packet.
    // Only the entries, level and tick rate show how far the walk came.
    int32_t last;
    std::string level;
    int32_t tickRate;
};

// Shows a failing case by its name; without this the test library would print the raw bytes of the
// structure.
void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

const vt::PackageEntry kEngine{"Engine", "Engine.u", 1572864, "0A1B2C3D4E5F60718293A4B5C6D7E8F9", 1, 1};
const vt::PackageEntry kCore{"Core", "Core.u", 421376, "11111111222222223333333344444444", 2, 0};
const vt::PackageEntry kRankin{"DM-Rankin", "DM-Rankin.ut2", 9519104, "ABCDEFABCDEFABCDEFABCDEFABCDEFAB", 3, 16};

// The writer's structure has the size before the guid, while the reader's has the guid before the
// size, so the fields are placed one by one here and not copied in order.
Entry entryFor(const vt::PackageEntry& p)
{
    return {p.name, p.fileName, p.guid, p.size, p.generation, p.flags};
}

const std::string kWelcome = vt::welcomeMessage("DM-Rankin", 30);

// Decoded region of a later packet: marker byte, then the given bytes.
vt::Packet handMade(std::vector<uint8_t> bytes)
{
    // Filling the decoded bytes instead of the messages leaves the length bytes to the caller,
    // which is how the cases below give lengths that do not match their text.
    vt::Packet p;
    bytes.insert(bytes.begin(), 0x80);
    p.decoded = bytes;
    return p;
}

// The zero byte counts in a message's length: "PKG=After" has 9 characters and needs the length
// 10. Without it, the text runs up to the end of the packet.
std::vector<uint8_t> textBytes(const std::string& s, bool zero = true)
{
    std::vector<uint8_t> v(s.begin(), s.end());
    if (zero)
        v.push_back(0);
    return v;
}

// Joins length bytes and texts in the order given, so a case reads like the packet it describes.
std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Builds the whole table. The first groups are demos that must be read in full, then come
// hand-made lengths, and last the packets at which the walk ends early. In those, a good first
// message shows that what was read before the refusal is kept.
std::vector<WalkCase> walkCases()
{
    std::vector<WalkCase> cases;

    cases.push_back(
        {"one_byte_lengths",
         [](vt::DemoWriter& w) {
             // With their zero bytes these messages take 27, 28 and 23 bytes, all below 64, so one
             // length byte is enough. Keys that are absent must come back as empty text or 0.
             w.addMessages({"PKG=Core FNA=Core.u SIZ=42", "PKG=XGame FNA=XGame.u GEN=3", "WEL LEV=DM-Gael TIC=25"});
         },
         {{"Core", "Core.u", "", 42, 0, 0}, {"XGame", "XGame.u", "", 0, 3, 0}},
         VD_WALK_END,
         "DM-Gael",
         25});

    cases.push_back({"two_byte_lengths",
                     [](vt::DemoWriter& w) {
                         // 64..319 bytes: second length byte 1 to 4.
                         w.addMessages({vt::packageMessage(kEngine), vt::packageMessage(kCore),
                                        "PKG=Long SIZ=9 XXX=" + std::string(290, 'y'), kWelcome});
                     },
                     {entryFor(kEngine), entryFor(kCore), {"Long", "", "", 9, 0, 0}},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    cases.push_back({"keys_any_case_first_three_letters",
                     [](vt::DemoWriter& w) {
                         // Only the first three letters of a token decide, so PkGxyz is PKG, and
                         // SIZE and SIZX are the same key, of which the later value 6 stays.
                         // "PK=ignored" starts with "PK=", which is no key.
                         w.addMessages({"pkg=lower fNaMe=lower.u sizE=7 guid=abc gen=2 fla=3",
                                        "PkGxyz=Mixed SIZE=5 SIZX=6 PK=ignored FN=ignored",
                                        "WELCOME LEVEL=DM-Rankin TICKRATE=30"});
                     },
                     {{"lower", "lower.u", "abc", 7, 2, 3}, {"Mixed", "", "", 6, 0, 0}},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    cases.push_back({"welcome_first",
                     [](vt::DemoWriter& w) {
                         // The package behind the welcome message must not be returned, as the
                         // walk is over by then.
                         w.addMessages({kWelcome, vt::packageMessage(kEngine)});
                     },
                     {},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    cases.push_back({"messages_spread_over_packets",
                     [](vt::DemoWriter& w) {
                         // The final 1 puts each message in a packet of its own, so the walk has
                         // to move to a new packet after every record.
                         w.addMessages({vt::packageMessage(kEngine), vt::packageMessage(kCore),
                                        vt::packageMessage(kRankin), kWelcome},
                                       1);
                     },
                     {entryFor(kEngine), entryFor(kCore), entryFor(kRankin)},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    cases.push_back({"two_messages_per_packet",
                     [](vt::DemoWriter& w) {
                         // Two packets of two messages: the walk must find the second message by
                         // the length of the first, and only then move on.
                         w.addMessages({vt::packageMessage(kEngine), vt::packageMessage(kCore),
                                        vt::packageMessage(kRankin), kWelcome},
                                       2);
                     },
                     {entryFor(kEngine), entryFor(kCore), entryFor(kRankin)},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    cases.push_back({"padding_after_messages",
                     [](vt::DemoWriter& w) {
                         // The packet goes on for 20 bytes after its only message. The walk must
                         // not take them for another message, but go on to the packet with the
                         // welcome.
                         vt::Packet p;
                         p.messages = {vt::packageMessage(kEngine)};
                         p.padding = 20;
                         w.add(p);
                         w.addMessages({kWelcome});
                     },
                     {entryFor(kEngine)},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    cases.push_back({"full_size_packets",
                     [](vt::DemoWriter& w) {
                         // The last argument asks for full-size packets. The expected records are
                         // those of the case before, since the packet form must not change what is
                         // read.
                         w.addMessages({vt::packageMessage(kEngine), vt::packageMessage(kCore),
                                        vt::packageMessage(kRankin), kWelcome},
                                       2, true);
                     },
                     {entryFor(kEngine), entryFor(kCore), entryFor(kRankin)},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    cases.push_back({"full_size_with_leading_zeros",
                     [](vt::DemoWriter& w) {
                         // Zero bytes ahead of the first message must be passed over, although a
                         // zero after a message means that the packet is done. This packet is also
                         // the first of the demo.
                         vt::Packet p;
                         p.fullSize = true;
                         p.leadingZeros = 9;
                         p.messages = {vt::packageMessage(kCore), kWelcome};
                         w.add(p);
                     },
                     {entryFor(kCore)},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    // Each value has a single bit set, from 0x04 to 0x40. The test names carry them in decimal, so
    // 0x20 is found as terminator_32.
    for (uint8_t t : {0x20, 0x10, 0x40, 0x08, 0x04}) {
        // The terminator is captured by value because the function runs long after this loop has
        // ended.
        cases.push_back({"full_size_re_decode_terminator_" + std::to_string(t),
                         [t](vt::DemoWriter& w) {
                             // An ordinary packet comes first, so the one that is decoded again is
                             // a later packet. Two messages in it and a welcome behind it show
                             // that the walk goes on correctly afterwards.
                             w.addMessages({vt::packageMessage(kEngine)});
                             vt::Packet p;
                             p.fullSize = true;
                             p.reDecode = true;
                             p.terminator = t;
                             p.messages = {vt::packageMessage(kCore), vt::packageMessage(kRankin)};
                             w.add(p);
                             w.addMessages({kWelcome});
                         },
                         {entryFor(kEngine), entryFor(kCore), entryFor(kRankin)},
                         VD_WALK_END,
                         "DM-Rankin",
                         30});
    }

    // The same layout with 0x80: the byte at the cursor is 0x80, read as -128, so the packet
    // is not decoded again and its first length byte is negative.
    cases.push_back({"terminator_128_never_re_decodes",
                     [](vt::DemoWriter& w) {
                         // Kept equal to the layout above except for the terminator and the single
                         // message. The negative length ends the whole walk, not just the packet,
                         // so the welcome behind it is never reached and the level stays empty.
                         w.addMessages({vt::packageMessage(kEngine)});
                         vt::Packet p;
                         p.fullSize = true;
                         p.reDecode = true;
                         p.terminator = 0x80;
                         p.messages = {vt::packageMessage(kCore)};
                         w.add(p);
                         w.addMessages({kWelcome});
                     },
                     {entryFor(kEngine)},
                     VD_WALK_END,
                     "",
                     0});

    cases.push_back({"token_without_equals_sign",
                     [](vt::DemoWriter& w) {
                         // A key without "=" has an empty value, which is the number 0 for SIZ and
                         // GENERATION. The message still gives a record, though its package name
                         // is empty.
                         w.addMessages({"PKG FNA=x.u SIZ GENERATION", kWelcome});
                     },
                     {{"", "x.u", "", 0, 0, 0}},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    cases.push_back({"key_twice_later_wins_and_runs_of_spaces",
                     [](vt::DemoWriter& w) {
                         // Spaces in a row, and one at the end, must not make empty tokens. Of
                         // each key given twice the later value counts: b and 2.
                         w.addMessages({"PKG=a    PKG=b  SIZ=1   SIZ=2 ", kWelcome});
                     },
                     {{"b", "", "", 2, 0, 0}},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    cases.push_back({"decimal_values",
                     [](vt::DemoWriter& w) {
                         // Reading takes leading white space, one sign and digits, and stops at
                         // the first other character: -12abc is -12, x9 is 0, 987654321= drops its
                         // last sign. Values out of range stop at the limits, so 2147483648 gives
                         // 2147483647. Leading zeros do not count as size: 0000000000012 is 12.
                         w.addMessages({"PKG=n SIZ=-12abc GEN=+7 FLA=x9",
                                        "PKG=m SIZ=\t\v55 GEN=99999999999 FLA=-99999999999",
                                        "PKG=k SIZ=123456789 GEN=2147483648 FLA=0000000000012",
                                        "PKG=j SIZ=2147483647 GEN=1234567890x FLA=987654321=", kWelcome});
                     },
                     {{"n", "", "", -12, 7, 0},
                      {"m", "", "", 55, 2147483647, -2147483647 - 1},
                      {"k", "", "", 123456789, 2147483647, 12},
                      {"j", "", "", 2147483647, 1234567890, 987654321}},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    cases.push_back({"values_cut_to_buffers",
                     [](vt::DemoWriter& w) {
                         // The limits are 255 characters for names and the level, and 64 for the
                         // guid. The level is given 256, one more than fits. The cut must not
                         // disturb what follows: SIZ=1 is still read after the guid of 80
                         // characters.
                         w.addMessages({"PKG=" + std::string(300, 'P'), "GUI=" + std::string(80, 'G') + " SIZ=1",
                                        "FNA=" + std::string(260, 'F'), "WEL LEV=" + std::string(256, 'L')});
                     },
                     {{std::string(255, 'P'), "", "", 0, 0, 0},
                      {"", "", std::string(64, 'G'), 1, 0, 0},
                      {"", std::string(255, 'F'), "", 0, 0, 0}},
                     VD_WALK_END,
                     std::string(255, 'L'),
                     0});

    cases.push_back({"tick_rate_from_an_earlier_message",
                     [](vt::DemoWriter& w) {
                         // The tick rate belongs to the walk and not to a record, so 20 from the
                         // first message is kept when the welcome message brings none.
                         w.addMessages({"PKG=Core TIC=20", "WELCOME LEVEL=DM-Gael"});
                     },
                     {{"Core", "", "", 0, 0, 0}},
                     VD_WALK_END,
                     "DM-Gael",
                     20});

    // The walk stops at the welcome message and never reads the cut frame behind it.
    cases.push_back({"stops_at_welcome",
                     [](vt::DemoWriter& w) {
                         // With two messages in a packet, the welcome ends the first one. The
                         // second packet and the three stray bytes lie behind it; reading those
                         // bytes would report an error and fail the test.
                         w.addMessages({vt::packageMessage(kEngine), kWelcome, vt::packageMessage(kCore)}, 2);
                         w.addBytes({1, 2, 3});
                     },
                     {entryFor(kEngine)},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    cases.push_back({"later_header_any_other_bytes",
                     [](vt::DemoWriter& w) {
                         w.addMessages({vt::packageMessage(kEngine)});
                         vt::Packet p;
                         p.messages = {kWelcome};
                         // Only the bytes at index 2 and 4 keep the 0x01 and 0x20 that the raw
                         // packets below also have. The other four are changed to show that the
                         // walk does not look at them.
                         p.header = std::array<uint8_t, 6>{0xFF, 0xEE, 0x01, 0xDD, 0x20, 0xCC};
                         w.add(p);
                     },
                     {entryFor(kEngine)},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    // Hand-made regions of the length rule.
    cases.push_back(
        {"length_70_then_2_is_134",
         [](vt::DemoWriter& w) {
             // The hand-made packet must be a later one, because its leading marker byte belongs
             // to the form of packets after the first.
             w.addMessages({"PKG=First"});
             const std::string text = "PKG=Mid FNA=" + std::string(121, 'm'); // 133 + zero
             // A first byte from 64 on asks for a second: (70 - 64) + 2 * 64 = 134, which is the
             // 133 characters and the zero. If this were wrong, the lengths 10 and 23 behind it
             // would be read from the wrong place.
             w.add(handMade(concat({{70, 0x02},
                                    textBytes(text),
                                    {10},
                                    textBytes("PKG=After"),
                                    {23},
                                    textBytes("WEL LEV=DM-Hand TIC=15")})));
         },
         {{"First", "", "", 0, 0, 0}, {"Mid", std::string(121, 'm'), "", 0, 0, 0}, {"After", "", "", 0, 0, 0}},
         VD_WALK_END,
         "DM-Hand",
         15});

    cases.push_back({"length_40_then_text_starting_with_U",
                     [](vt::DemoWriter& w) {
                         w.addMessages({"PKG=First"});
                         // Below 64 the length is complete in one byte. The U that follows is 85
                         // and must stay text: taken as a second length byte it would lead far out
                         // of the packet. USES and the run of z are tokens without a known key.
                         const std::string text = "USES PKG=Forty FNA=f.u " + std::string(16, 'z'); // 39 + zero
                         w.add(handMade(concat({{40}, textBytes(text), {11}, textBytes("WEL TIC=15")})));
                     },
                     {{"First", "", "", 0, 0, 0}, {"Forty", "f.u", "", 0, 0, 0}},
                     VD_WALK_END,
                     "",
                     15});

    // A length short of the text lands on the space after "PKG=A", which the split made a
    // zero byte: the next packet is read.
    cases.push_back({"length_landing_on_a_split_space",
                     [](vt::DemoWriter& w) {
                         w.addMessages({"PKG=First"});
                         // Counting 5 from the P leads to the byte after the A. The text is split
                         // in place, so a zero stands there instead of a space, which would be
                         // read as the length 32. SIZ=1 is still found because tokens are read up
                         // to the zero byte, not up to the length.
                         w.add(handMade(concat({{5}, textBytes("PKG=A SIZ=1")})));
                         w.addMessages({"PKG=Next", kWelcome});
                     },
                     {{"First", "", "", 0, 0, 0}, {"A", "", "", 1, 0, 0}, {"Next", "", "", 0, 0, 0}},
                     VD_WALK_END,
                     "DM-Rankin",
                     30});

    // Refusals that end the walk with 0 and no message.
    cases.push_back({"later_header_mismatch",
                     [](vt::DemoWriter& w) {
                         w.addMessages({vt::packageMessage(kEngine)});
                         vt::Packet p;
                         p.messages = {vt::packageMessage(kCore)};
                         // Here the byte at index 2 is 0x02 instead of 0x01, and that alone makes
                         // the walk end before it reads the package in this packet.
                         p.header = std::array<uint8_t, 6>{0x00, 0x00, 0x02, 0x00, 0x20, 0x00};
                         w.add(p);
                     },
                     {entryFor(kEngine)},
                     VD_WALK_END,
                     "",
                     0});

    cases.push_back({"packet_of_513_bytes",
                     [](vt::DemoWriter& w) {
                         w.addMessages({vt::packageMessage(kEngine)});
                         // The frame holds all the 513 bytes it announces, so it is the size that
                         // ends the walk and not a short read, which would give an error message.
                         w.addFrame(513, std::vector<uint8_t>(513, 0x20));
                     },
                     {entryFor(kEngine)},
                     VD_WALK_END,
                     "",
                     0});

    cases.push_back({"terminator_not_accepted",
                     [](vt::DemoWriter& w) {
                         w.addMessages({vt::packageMessage(kEngine)});
                         // The header is good and there are more than 7 bytes, so only the last
                         // byte, 0x03, can be the cause. The smallest terminator used in the other
                         // cases is 0x04.
                         w.addRawPacket({0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x11, 0x22, 0x03});
                     },
                     {entryFor(kEngine)},
                     VD_WALK_END,
                     "",
                     0});

    cases.push_back({"later_packet_shorter_than_7",
                     [](vt::DemoWriter& w) {
                         w.addMessages({vt::packageMessage(kEngine)});
                         // Six bytes are a header and nothing else. The last one is 0x04, a
                         // terminator accepted in other cases, so that the length alone is
                         // refused.
                         w.addRawPacket({0x00, 0x00, 0x01, 0x00, 0x20, 0x04});
                     },
                     {entryFor(kEngine)},
                     VD_WALK_END,
                     "",
                     0});

    cases.push_back({"packet_without_message",
                     [](vt::DemoWriter& w) {
                         w.addMessages({"PKG=First"});
                         // A zero where the first message should start is different from one after
                         // a message: it does not lead to the next packet but ends the walk.
                         w.add(handMade({0x00}));
                     },
                     {{"First", "", "", 0, 0, 0}},
                     VD_WALK_END,
                     "",
                     0});

    cases.push_back({"negative_length",
                     [](vt::DemoWriter& w) {
                         w.addMessages({"PKG=First"});
                         // Length bytes are signed, so 0x90 is -112. Following it would move the
                         // walk backwards, so it ends, and the package in this message is not
                         // returned.
                         w.add(handMade(concat({{0x90}, textBytes("PKG=Neg")})));
                     },
                     {{"First", "", "", 0, 0, 0}},
                     VD_WALK_END,
                     "",
                     0});

    cases.push_back({"two_byte_length_with_negative_second_byte",
                     [](vt::DemoWriter& w) {
                         w.addMessages({"PKG=First"});
                         // 0x50 is 80 and asks for a second byte, and 0xF0 is -16 as a signed
                         // value: 16 - 16 * 64 = -1008. The sign therefore has to be checked on
                         // the finished length, not only on its first byte.
                         w.add(handMade(concat({{0x50, 0xF0}, textBytes("PKG=Neg")})));
                     },
                     {{"First", "", "", 0, 0, 0}},
                     VD_WALK_END,
                     "",
                     0});

    cases.push_back({"length_past_the_packet",
                     [](vt::DemoWriter& w) {
                         w.addMessages({"PKG=First"});
                         // The text and its zero take 9 bytes, but the length says 48 and leads
                         // past the packet. The message is readable and is still not returned,
                         // because a record needs a length that can be followed.
                         w.add(handMade(concat({{48}, textBytes("PKG=Past")})));
                     },
                     {{"First", "", "", 0, 0, 0}},
                     VD_WALK_END,
                     "",
                     0});

    cases.push_back({"text_reaching_the_packet_end_without_zero",
                     [](vt::DemoWriter& w) {
                         w.addMessages({"PKG=First"});
                         // The last decoded byte must fit below the terminator: '1' with 0x04.
                         vt::Packet p = handMade(concat({{9}, textBytes("PKG=End1", false)}));
                         p.terminator = 0x04;
                         w.add(p);
                     },
                     {{"First", "", "", 0, 0, 0}},
                     VD_WALK_END,
                     "",
                     0});

    // The tokens are read before the length is used: a welcome message whose length cannot
    // be followed still gives the level and tick rate.
    cases.push_back({"welcome_with_length_past_the_packet",
                     [](vt::DemoWriter& w) {
                         w.addMessages({"PKG=First"});
                         // The length 48 is more than double the 23 bytes that the text and its
                         // zero take. The walk ends here either way, so the return value cannot
                         // show the difference; the level and tick rate do.
                         w.add(handMade(concat({{48}, textBytes("WEL LEV=DM-Past TIC=22")})));
                     },
                     {{"First", "", "", 0, 0, 0}},
                     VD_WALK_END,
                     "DM-Past",
                     22});
    cases.push_back({"welcome_with_negative_length",
                     [](vt::DemoWriter& w) {
                         w.addMessages({"PKG=First"});
                         // The same with -112 as the length, and with the long forms of the keys.
                         w.add(handMade(concat({{0x90}, textBytes("WELCOME LEVEL=DM-Neg TICKRATE=35")})));
                     },
                     {{"First", "", "", 0, 0, 0}},
                     VD_WALK_END,
                     "DM-Neg",
                     35});
    cases.push_back({"welcome_reaching_the_packet_end_without_zero",
                     [](vt::DemoWriter& w) {
                         w.addMessages({"PKG=First"});
                         // The text has 20 characters and the length 21 counts the absent zero.
                         // The tokens must then end at the end of the packet: a reader going
                         // further would not get the tick rate 2.
                         vt::Packet p = handMade(concat({{21}, textBytes("WEL LEV=DM-End TIC=2", false)}));
                         p.terminator = 0x04;
                         w.add(p);
                     },
                     {{"First", "", "", 0, 0, 0}},
                     VD_WALK_END,
                     "DM-End",
                     2});
    cases.push_back({"tick_rate_of_a_message_whose_length_cannot_be_followed",
                     [](vt::DemoWriter& w) {
                         w.addMessages({"PKG=First"});
                         // The package is lost because of the length 60, but the tick rate is
                         // kept: it is set as soon as its token is read, while a record is given
                         // out only after the length has been followed.
                         w.add(handMade(concat({{60}, textBytes("PKG=Past TIC=25")})));
                     },
                     {{"First", "", "", 0, 0, 0}},
                     VD_WALK_END,
                     "",
                     25});

    return cases;
}

// Gives the larger tests the temporary folder and the captured messages of the base, without a
// parameter.
class ManyPackages : public CapturingTest {};

// Takes the parameter through WithParamInterface, because TestWithParam would bring in the test
// base class a second time beside CapturingTest.
class WalkTable : public CapturingTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTable, ReturnsTheWrittenRecords)
{
    const WalkCase& c = GetParam();
    vt::DemoWriter writer;
    // The case fills the writer here and not when the table is built, so every test starts with an
    // empty writer and its own folder.
    c.build(writer);
    writer.write(m_dir.path() / "walk.demo4");

    Walk w = walkDemo(m_dir.folder(), "walk.demo4");
    EXPECT_EQ(w.entries, c.entries);
    EXPECT_EQ(w.last, c.last);
    EXPECT_EQ(w.level, c.level);
    EXPECT_EQ(w.tickRate, c.tickRate);
    // The text behind the check is evaluated only when the check fails. Then the list has at least
    // one message, so front is not called on an empty one.
    EXPECT_TRUE(capturedMessages().empty()) << capturedMessages().front().text;
}

INSTANTIATE_TEST_SUITE_P(Walk, WalkTable, ::testing::ValuesIn(walkCases()),
                         [](const auto& info) { return info.param.name; });

// A demo of many packages, as a real one would list them, in every packet form.
TEST_F(ManyPackages, WalksThreeHundredPackagesInEveryForm)
{
    std::vector<std::string> messages;
    std::vector<Entry> expected;
    for (int i = 0; i < 300; ++i) {
        // The remainders give zeros among the generations and flags, and the product gives guids
        // of different lengths, so the messages do not all have the same length and cannot be read
        // by a fixed step.
        vt::PackageEntry p{"Pkg" + std::to_string(i),
                           "Pkg" + std::to_string(i) + ".u",
                           1000 + i,
                           "GUID" + std::to_string(i * 7919),
                           i % 5,
                           i % 3};
        messages.push_back(vt::packageMessage(p));
        expected.push_back(entryFor(p));
    }
    // Goes in after the 300 packages and has no expected record, so messages holds one more
    // element than expected.
    messages.push_back(kWelcome);
    // The second round replaces the file of the first and must give the same records, as only the
    // packet form differs.
    for (bool fullSize : {false, true}) {
        vt::writeDemo(m_dir.path() / "many.demo4", messages, {0, fullSize, 10});
        Walk w = walkDemo(m_dir.folder(), "many.demo4");
        EXPECT_EQ(w.entries, expected) << "full size " << fullSize;
        EXPECT_EQ(w.last, VD_WALK_END);
        EXPECT_EQ(w.level, "DM-Rankin");
        EXPECT_EQ(w.tickRate, 30);
    }
    // One message in each full-size packet, read again from the raw copy: frames of 524 bytes
    // that also lie across the ends of the walk's read buffer.
    vt::DemoWriter writer;
    // The welcome message is in this list too, so there are 301 packets and each of them is
    // decoded again, the first included.
    for (const std::string& m : messages) {
        vt::Packet p;
        p.messages = {vt::Message(m)};
        p.fullSize = true;
        p.reDecode = true;
        writer.add(p);
    }
    // 301 frames of 524 bytes are 157724 bytes, more than the 131072 asked for. As 65536 is not a
    // multiple of 524, frames lie across the 64 KiB marks. With fewer or smaller packets the test
    // would pass without trying this, hence the check.
    ASSERT_GT(writer.bytes().size(), 2u * 64u * 1024u);
    writer.write(m_dir.path() / "many.demo4");
    Walk w = walkDemo(m_dir.folder(), "many.demo4");
    EXPECT_EQ(w.entries, expected);
    EXPECT_EQ(w.last, VD_WALK_END);
    EXPECT_EQ(w.level, "DM-Rankin");
    EXPECT_TRUE(capturedMessages().empty());
}

// What a message gives, read token by token as the walk describes it.
struct ReadBack {
    // Starts anew with each message, while the level and tick rate below stay until a later
    // message sets them, just as the walk keeps them.
    Entry entry;
    std::string level;
    int32_t tickRate = 0;
};

// A second, plain reading of a number to compare the library with. Text without digits gives 0,
// and values out of range give the nearest limit of 32 bits.
int32_t referenceNumber(const std::string& value)
{
    std::size_t i = 0;
    // The characters from tab to carriage return are white space here along with the space itself.
    while (i < value.size() && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r')))
        ++i;
    bool negative = false;
    // The index moves on only if there is a sign, and just once, so in "-+5" the plus ends the
    // number and the result is 0.
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    int64_t n = 0;
    // Each step is capped at 2147483648, so long runs of digits cannot overflow 64 bits. The cap
    // is one above the largest positive value because the negative range goes that far:
    // "-99999999999" becomes -2147483648, and the same digits without the sign are clamped to
    // 2147483647.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        n = std::min<int64_t>(n * 10 + (value[i] - '0'), 2147483648LL);
    return static_cast<int32_t>(std::clamp<int64_t>(negative ? -n : n, INT32_MIN, INT32_MAX));
}

// Applies the token rules to a message text directly, without packets and without changing the
// text. Call it for the messages in their order, since the level and tick rate are carried over in
// r.
void referenceRead(const std::string& text, ReadBack& r)
{
    r.entry = {};
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // For the last token find gives npos, which the minimum turns into the length of the text.
        const std::size_t end = std::min(text.find(' ', i), text.size());
        const std::string token = text.substr(i, end - i);
        i = end;
        // Fewer than three characters cannot hold a key. A token such as "x=5" goes on, but its
        // first three characters match no key.
        if (token.size() < 3)
            continue;
        std::string key = token.substr(0, 3);
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char above 127 can have.
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The first "=" divides the token, so later ones belong to the value. A key without one
        // has an empty value and still overwrites what an earlier token set.
        const std::size_t eq = token.find('=');
        const std::string value = eq == std::string::npos ? "" : token.substr(eq + 1);
        const std::string text255 = value.substr(0, VD_TEXT_CHARS);
        if (key == "gui")
            r.entry.guid = value.substr(0, VD_GUID_CHARS);
        else if (key == "pkg")
            r.entry.package = text255;
        else if (key == "fna")
            r.entry.fileName = text255;
        else if (key == "lev")
            r.level = text255;
        else if (key == "fla")
            r.entry.flags = referenceNumber(value);
        else if (key == "siz")
            r.entry.size = referenceNumber(value);
        else if (key == "gen")
            r.entry.generation = referenceNumber(value);
        else if (key == "tic")
            r.tickRate = referenceNumber(value);
    }
}

// Messages of random tokens (keys in any case, with and without "=", values with "=", tabs,
// signs and digits, runs of spaces, tokens across 16- and 64-byte boundaries) read back as
// the token rules give them.
TEST_F(ManyPackages, RandomMessagesReadAsTheirTokensSay)
{
    // With a fixed start value the standard defines the generator's numbers exactly, so a failing
    // message comes back on every run.
    std::mt19937 random(20270102);
    // Holds known keys in several spellings and some that must be ignored. WEL is left out on
    // purpose, and the alphabet below cannot form it: it would end the walk before the last
    // message.
    const std::vector<std::string> keys = {"PKG", "pkg",  "Package", "FNA", "fName", "SIZ",   "size",
                                           "GUI", "Guid", "GEN",     "gen", "FLA",   "flags", "TIC",
                                           "LEV", "USES", "PK",      "x",   "G"};
    const std::string alphabet = "abcXYZ0123456789=-+.\t_";
    // Gives 0 to n - 1, so n must not be 0. A plain remainder is used because the standard
    // distributions may give different numbers with another library.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<std::string> messages;
    std::vector<Entry> expected;
    // Lives outside the loop so that the level and tick rate pass from message to message.
    ReadBack r;
    for (int m = 0; m < 400; ++m) {
        std::string text(static_cast<std::size_t>(pick(3)), ' ');
        const int tokens = 1 + pick(12);
        for (int t = 0; t < tokens; ++t) {
            std::string token = keys[static_cast<std::size_t>(pick(static_cast<int>(keys.size())))];
            // One token in five has no "=", and the random characters then follow the key
            // directly.
            if (pick(5) != 0)
                token += '=';
            // Most values have up to 11 characters and one in eight up to 119, which takes tokens
            // over the 16- and 64-byte boundaries.
            const int length = pick(8) == 0 ? pick(120) : pick(12);
            for (int c = 0; c < length; ++c)
                token += alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
            // The 3 leaves room for the most spaces that can follow. A text of 318 characters and
            // its zero make 319, the largest length with a second byte of 4. The first token
            // always fits, with at most 2 + 7 + 1 + 119 + 3 = 132 characters.
            if (text.size() + token.size() + 3 > 318)
                break;
            text += token + std::string(static_cast<std::size_t>(1 + (pick(4) == 0 ? pick(3) : 0)), ' ');
        }
        // The text ends in a space here, so half of the messages lose one. After a single space
        // the last token then ends directly at the zero byte.
        if (pick(2) == 0)
            text.pop_back();
        messages.push_back(text);
        referenceRead(text, r);
        expected.push_back(r.entry);
    }
    messages.push_back(kWelcome);
    // The welcome message is read as well, because it sets the level and tick rate that the walk
    // must end with. Its record is not added to the expected ones.
    referenceRead(kWelcome, r);
    for (bool fullSize : {false, true}) {
        vt::writeDemo(m_dir.path() / "random.demo4", messages, {0, fullSize, 3});
        Walk w = walkDemo(m_dir.folder(), "random.demo4");
        // Stops the test if the counts differ, as the loop below uses the same index for both
        // lists.
        ASSERT_EQ(w.entries.size(), expected.size()) << "full size " << fullSize;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(w.entries[i], expected[i]) << "message " << i << ": \"" << messages[i] << "\"";
        EXPECT_EQ(w.last, VD_WALK_END);
        // These come from the welcome message, which overrides whatever the random LEV and TIC
        // tokens set before it.
        EXPECT_EQ(w.level, r.level);
        EXPECT_EQ(w.tickRate, r.tickRate);
    }
    EXPECT_TRUE(capturedMessages().empty());
}

} // namespace
