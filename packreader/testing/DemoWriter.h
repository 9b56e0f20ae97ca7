// SPDX-License-Identifier: MIT
// Writes demo files that Vandrel reads back: the inverse of its frame reading and packet
// decoding. For tests, benchmarks and sample installations.
//
// Quick use:
//
//   using namespace vandrel::testing;
//   writeDemo(dir / "Duel.demo4", {
//       packageMessage({"Engine", "Engine.u", 1572864, "0A1B2C3D4E5F60718293A4B5C6D7E8F9", 1, 1}),
//       "PKG=Core FNA=Core.u SIZ=800000",
//       welcomeMessage("DM-Rankin", 30),
//   });
//
// A walk over that file (FindFirstPack, FindNextPack...) returns one record per message
// before the welcome message and ends with 0 at the welcome message, whose level and tick
// rate are then in the record.
//
// Layout produced, as the reader expects it:
//   - a file is a sequence of frames: two 32-bit values (a frame number and 0), the packet
//     length (32-bit, little-endian), then the packet's bytes;
//   - the first packet carries 0x80 0x05 0x20 0x80 at offsets 1..4, later ones 0x01 at
//     offset 2 and 0x20 at offset 4;
//   - from offset 6 on, the packet is the "decoded region" shifted back by the bit count that
//     its last byte (the terminator: 0x80, 0x40, 0x20, 0x10, 0x08 or 0x04) tells the reader;
//   - the decoded region holds one marker byte (0x80) at offset 6, then the messages from offset 7,
//     each a length (one byte when below 64 and the text starts with a byte from 5 to 127,
//     else two bytes: 64 + low six bits, then length / 64) followed by the text and a zero;
//   - a full-size packet (512 bytes) is padded with zeros; with reDecode its messages lie in
//     the region the reader decodes again from its raw copy (offset 11, fixed shift 14), and
//     offsets 6 and 7 are chosen so that the decoded byte at offset 7 equals the terminator.
//
// Functions throw std::invalid_argument for what cannot be encoded (a message longer than
// 318 characters, more data than a packet holds, a terminator that is not accepted, or a
// full-size packet whose message starts would collide with the chosen terminator).
#ifndef VANDREL_TESTING_DEMOWRITER_H
#define VANDREL_TESTING_DEMOWRITER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vandrel::testing {

// How a message's length is written in front of its text.
enum class LengthForm {
    Auto,     // one byte when possible, else two
    OneByte,  // always one byte (the length must be at most 127)
    TwoBytes, // always two bytes, also below 64 (second byte 0); the dump expects this form
};

struct Message {
    std::string text; // without its terminating zero; the length counts text + zero
    LengthForm length = LengthForm::Auto;

    Message(std::string sText, LengthForm form = LengthForm::Auto);
    Message(const char* szText, LengthForm form = LengthForm::Auto);
};

struct Packet {
    std::vector<Message> messages;
    bool fullSize = false;        // pad the packet to exactly 512 bytes
    bool reDecode = false;        // full-size only: place the messages in the re-decoded raw copy
    std::uint8_t terminator = 0;  // 0: chosen by the writer; else one of the six accepted bytes
    std::size_t leadingZeros = 0; // full-size, not reDecode: zero bytes before the marker byte
    std::size_t padding = 0;      // extra zero bytes after the messages (packets not full-size)
    // Raw bytes 0..5; unset gives the first-packet or later-packet header.
    std::optional<std::array<std::uint8_t, 6>> header;
    // Decoded region (offset 6 to the end) given directly; replaces marker, messages and
    // padding. Decoding clears the low (shift - 8) bits of its first byte, so that byte must
    // have them clear (0x80 and 0 always do), and its last byte must be below 2^(shift - 8)
    // (0 always is).
    std::optional<std::vector<std::uint8_t>> decoded;
};

// A package's control message and the welcome message, as the game writes them
// ("USES PKG=... FNAME=... SIZE=... GUID=... GEN=... FLAGS=...", "WELCOME LEVEL=... TICKRATE=...").
struct PackageEntry {
    std::string name;
    std::string fileName;
    std::int32_t size = 0;
    std::string guid;
    std::int32_t generation = 1;
    std::int32_t flags = 1;
};
std::string packageMessage(const PackageEntry& entry);
std::string welcomeMessage(const std::string& level, std::int32_t tickRate);

// The bytes a region must hold so that decoding it with the shift chosen from `terminator`
// gives `decoded` back. The result's last byte is `terminator`.
std::vector<std::uint8_t> encodeRegion(const std::vector<std::uint8_t>& decoded, std::uint8_t terminator);

// Decodes a region in place exactly as the reader does (shift 9..23, or 0 to choose from the
// last byte); returns false when the terminator is not accepted. A reference for tests.
bool referenceDecode(std::vector<std::uint8_t>& region, int shift = 0);

// The packet's bytes. `first` selects the first-packet header; `index` picks the writer's
// terminator when the packet leaves it to the writer.
std::vector<std::uint8_t> buildPacket(const Packet& packet, bool first, std::size_t index = 0);

class DemoWriter {
public:
    // A packet built from `packet`; the first packet added gets the first-packet header.
    DemoWriter& add(const Packet& packet);
    // Messages packed into packets: `perPacket` messages each (0: as many as fit).
    DemoWriter& addMessages(const std::vector<std::string>& messages, std::size_t perPacket = 0, bool fullSize = false);
    // A frame carrying these packet bytes as they are (its length field is their count).
    DemoWriter& addRawPacket(const std::vector<std::uint8_t>& bytes);
    // A frame whose length field says `declaredLength`, followed by `bytes` (which may be fewer).
    DemoWriter& addFrame(std::uint32_t declaredLength, const std::vector<std::uint8_t>& bytes);
    // Bytes appended to the file as they are (e.g. a frame cut short).
    DemoWriter& addBytes(const std::vector<std::uint8_t>& bytes);
    // `count` frames of gameplay-like packets that carry no message (the walk stops before
    // them; the dump writes nothing for them).
    DemoWriter& addFillerFrames(std::size_t count, std::size_t packetSize = 300);

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::size_t packetCount() const { return m_packets; }
    // Writes the file, replacing an older one. Throws std::runtime_error on failure.
    void write(const std::filesystem::path& path) const;

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_packets = 0;
    std::uint32_t m_frameNumber = 0;
};

struct DemoOptions {
    std::size_t messagesPerPacket = 0; // 0: as many as fit
    bool fullSize = false;             // every message packet padded to 512 bytes
    std::size_t fillerFrames = 0;      // frames without messages after the last one
};

std::vector<std::uint8_t> buildDemo(const std::vector<std::string>& messages, const DemoOptions& options = {});
void writeDemo(const std::filesystem::path& path, const std::vector<std::string>& messages,
               const DemoOptions& options = {});

} // namespace vandrel::testing

#endif
