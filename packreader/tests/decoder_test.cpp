// SPDX-License-Identifier: MIT
// Bit realignment of Vd_DecodeSinglePacket and the remembered terminator.
#include "VdTestSupport.h"

#include <bit>
#include <random>

using namespace vdtest;
namespace vt = vandrel::testing;

namespace {

// Checks the in-place decode from two sides: direct calls of Vd_DecodeSinglePacket on small
// regions, and a walk over a written demo with a direct call made between two messages. The first
// table holds worked bytes and refusals, while the random tests compare the library with an
// encoder, a reference decode and a byte-serial loop. The last table keeps the walk open across
// the direct call, because the terminator is state that the walk and the decoder share.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> region;
    int32_t shift;
    int32_t result;
    std::vector<uint8_t> expected; // the region afterwards
};

// A shift of 0 or below lets the last byte choose: 16 minus the number of zero bits under its
// single one. In the first row 0x80 gives 16 - 7 = 9. Then 0x41 << 9 is 0x8200, which stores 0x82
// and carries 0x82; 0x8400 + 0x82 stores 0x84; 0x10000 + 0x84 stores 0x00.
const DecodeCase kDecodeCases[] = {
    {"terminator_0x80_shift_9", {0x41, 0x42, 0x80}, -1, 0, {0x82, 0x84, 0x00}},
    {"terminator_0x08_shift_13", {0x90, 0x50, 0x08}, 0, 0, {0x00, 0x12, 0x0A}},
    {"lone_terminator_0x04", {0x04}, -1, 0, {0x00}},
    {"lone_terminator_0x80", {0x80}, 0, 0, {0x00}},
    {"lone_terminator_0x40", {0x40}, -7, 0, {0x00}},
    // A caller-given shift ignores the last byte.
    {"given_shift_14_any_last_byte", {0x01, 0x03}, 14, 0, {0x40, 0xC0}},
    {"given_shift_below_8_no_carry", {0xFF, 0x10}, 5, 0, {0x1F, 0x02}},
    {"given_shift_23", {0xFF, 0xFF}, 23, 0, {0x00, 0x80}},
    // Refusals leave the region as it was.
    {"terminator_bit_0", {0x11, 0x01}, -1, -2, {0x11, 0x01}},
    {"terminator_bit_1", {0x11, 0x02}, -1, -2, {0x11, 0x02}},
    {"terminator_zero", {0x11, 0x00}, 0, -2, {0x11, 0x00}},
    {"terminator_two_bits", {0x11, 0xC0}, -1, -2, {0x11, 0xC0}},
    {"terminator_0x84", {0x11, 0x84}, -1, -2, {0x11, 0x84}},
    {"terminator_0xFF", {0x11, 0xFF}, -1, -2, {0x11, 0xFF}},
    {"given_shift_24", {0x11, 0x20}, 24, -2, {0x11, 0x20}},
    {"given_shift_huge", {0x11, 0x20}, 1000, -2, {0x11, 0x20}},
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, RewritesOrRefuses)
{
    const DecodeCase& c = GetParam();
    // The decode rewrites its buffer, so it works on a copy. For a refusal the expected bytes
    // equal the input, which makes the comparison below a check that nothing was written.
    std::vector<uint8_t> region = c.region;
    EXPECT_EQ(Vd_DecodeSinglePacket(region.data(), static_cast<int32_t>(region.size()), c.shift), c.result);
    EXPECT_EQ(region, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Decoder, DecodeTable, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Decoder, NonPositiveLengthOrNullBufferTouchesNothing)
{
    // The pointer sits in the middle of the guard, so a write just before or after it would show.
    // 0x20 is an accepted terminator, so the refusal has to come from the length and not from the
    // byte found there.
    for (int32_t length : {0, -1, -512}) {
        uint8_t guard[4] = {0x20, 0x20, 0x20, 0x20};
        EXPECT_EQ(Vd_DecodeSinglePacket(guard + 2, length, -1), VD_REFUSED) << length;
        EXPECT_EQ(Vd_DecodeSinglePacket(guard + 2, length, 14), VD_REFUSED) << length;
        for (uint8_t b : guard)
            EXPECT_EQ(b, 0x20) << length;
    }
    EXPECT_EQ(Vd_DecodeSinglePacket(nullptr, 4, -1), VD_REFUSED);
}

// Every chosen shift moves the region's bit stream by shift - 8 towards its end.
TEST(Decoder, ChosenShiftMovesTheBitStream)
{
    std::mt19937 rng(4);
    for (uint8_t terminator : {0x80, 0x40, 0x20, 0x10, 0x08, 0x04}) {
        for (size_t size : {1u, 2u, 7u, 506u}) {
            std::vector<uint8_t> decoded(size);
            for (auto& b : decoded)
                b = static_cast<uint8_t>(rng());
            // The shifts chosen here run from 9 to 14 and push 1 to 6 zero bits into the first
            // byte. Clearing six bits suits the largest shift and also the smaller ones.
            decoded.front() &= 0xC0; // decoding always clears the first byte's low bits
            // The closing zero leaves room for the terminator's own bit, which decoding pushes out
            // of the last byte: 0x04 << 14 is 0x10000, whose carry adds nothing here. With size 1
            // this overwrites the first byte too.
            decoded.back() = 0;
            std::vector<uint8_t> region = vt::encodeRegion(decoded, terminator);
            // The decoder picks its shift from this byte, so another value would test a different
            // shift than the one named in the failure text.
            ASSERT_EQ(region.back(), terminator);
            ASSERT_EQ(Vd_DecodeSinglePacket(region.data(), static_cast<int32_t>(size), -1), VD_OK);
            EXPECT_EQ(region, decoded) << "terminator " << int(terminator) << " size " << size;
        }
    }
}

// The demo writer's reference decode agrees with the library for every shift.
TEST(Decoder, MatchesTheWritersReference)
{
    std::mt19937 rng(7);
    // The last byte stays random, since a shift above 0 is used as given and no terminator is
    // needed.
    for (int shift = 1; shift <= 23; ++shift) {
        std::vector<uint8_t> region(64);
        for (auto& b : region)
            b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> reference = region;
        ASSERT_TRUE(vt::referenceDecode(reference, shift));
        ASSERT_EQ(Vd_DecodeSinglePacket(region.data(), 64, shift), VD_OK);
        EXPECT_EQ(region, reference) << "shift " << shift;
    }
}

// The decoder works on whole words where it can; it must give the byte-serial rewrite for
// every length, alignment and shift, and touch nothing outside the region.
TEST(Decoder, MatchesTheByteSerialRewriteOnRandomRegions)
{
    std::mt19937 rng(16);
    const uint8_t accepted[] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04};
    std::vector<uint8_t> buffer(600);
    for (int run = 0; run < 40000; ++run) {
        // A quarter of the runs stay within 24 bytes, to favour regions of few whole words. The
        // longest region, 530 bytes at offset 15, still ends inside the 600-byte buffer.
        const size_t length = 1 + rng() % (run % 4 == 0 ? 24 : 530);
        const size_t offset = rng() % 16;
        int32_t shift = static_cast<int32_t>(rng() % 25) - 1; // -1 (chosen) to 23
        for (auto& b : buffer)
            b = static_cast<uint8_t>(rng());
        uint8_t* region = buffer.data() + offset;
        // Without a given shift the last byte must be one of the accepted terminators, or the call
        // would be refused.
        if (shift <= 0)
            region[length - 1] = accepted[rng() % 6];
        const int32_t used = shift > 0 ? shift : 16 - std::countr_zero(region[length - 1]);
        // The whole buffer is copied, so the final comparison also catches a write before or after
        // the region.
        std::vector<uint8_t> expected = buffer;
        uint32_t c = 0;
        for (size_t i = 0; i < length; ++i) {
            // The sum fits 32 bits even at shift 23: 0xFF << 23 is 0x7F800000, and the carry stays
            // below 0x800000.
            c = ((static_cast<uint32_t>(expected[offset + i]) << used) + c) >> 8;
            expected[offset + i] = static_cast<uint8_t>(c);
        }
        ASSERT_EQ(Vd_DecodeSinglePacket(region, static_cast<int32_t>(length), shift), VD_OK);
        ASSERT_EQ(buffer, expected) << "length " << length << " offset " << offset << " shift " << shift;
    }
}

// The remembered terminator is read by a walk over a full-size packet before each message.
// A call between two messages changes it only when it chooses the shift and succeeds.
struct RememberCase {
    const char* name;
    std::vector<uint8_t> region;
    int32_t shift;
    bool secondMessageRead;
};

// The packet itself leaves 0x20 remembered. The second message is lost when the value changes to
// 0x40, which equals its first length byte. The refused calls (0x03 with two bits set, shift 30)
// and the given shift 14 must leave 0x20 in place.
const RememberCase kRememberCases[] = {
    {"no_call_between", {}, 0, true},
    {"chosen_0x40_is_remembered", {0x00, 0x40}, -1, false},
    {"refused_terminator_leaves_it", {0x00, 0x03}, -1, true},
    {"given_shift_leaves_it", {0x00, 0x40}, 14, true},
    {"refused_shift_leaves_it", {0x00, 0x40}, 30, true},
    {"chosen_0x20_same_value", {0x00, 0x20}, -1, true},
};

void PrintTo(const RememberCase& c, std::ostream* os)
{
    *os << c.name;
}

// CapturingTest is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RememberedTerminator : public CapturingTest, public ::testing::WithParamInterface<RememberCase> {};

TEST_P(RememberedTerminator, FollowsSuccessfulChosenDecodes)
{
    const RememberCase& c = GetParam();
    // Second message: 64 bytes with its zero, so its first length byte is 0x40.
    const std::string second = "PKG=Second FNA=" + std::string(48, 'x');
    vt::Packet packet;
    packet.fullSize = true;
    packet.terminator = 0x20;
    packet.messages = {vt::Message("PKG=First"), vt::Message(second)};
    vt::DemoWriter writer;
    writer.add(packet);
    writer.addMessages({vt::welcomeMessage("DM-Rankin", 30)});
    writer.write(m_dir.path() / "remember.demo4");

    Record r;
    ASSERT_EQ(FindFirstPack("remember.demo4", m_dir.folder().c_str(), &r.info), VD_RECORD);
    EXPECT_STREQ(r.package, "First");
    if (!c.region.empty()) {
        // This must run after FindFirstPack has decoded the packet and before FindNextPack looks
        // for the second message. The result is not checked, because some of the cases are
        // refusals.
        std::vector<uint8_t> region = c.region;
        Vd_DecodeSinglePacket(region.data(), static_cast<int32_t>(region.size()), c.shift);
    }
    int32_t result = FindNextPack(&r.info);
    // The result alone would not tell which message was read, so both texts of the second message
    // are compared as well.
    const bool read = result == VD_RECORD && std::string(r.package) == "Second" &&
                      std::string(r.fileName) == std::string(48, 'x');
    EXPECT_EQ(read, c.secondMessageRead) << "result " << result << " package " << r.package;
    FindClosePack();
    EXPECT_TRUE(capturedMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(Decoder, RememberedTerminator, ::testing::ValuesIn(kRememberCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
