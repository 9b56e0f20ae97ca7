// SPDX-License-Identifier: MIT
#include "packreader/testing/DemoWriter.h"

#include <fstream>
#include <stdexcept>

namespace vandrel::testing {

namespace {

// Sizes below derive from these values: a normal region has 512 - 6 = 506 bytes, the raw region of
// a re-decoded packet 512 - 11 = 501.
constexpr std::size_t kMaxPacket = 512;
constexpr std::size_t kRegionStart = 6;
constexpr std::size_t kRawRegionStart = 11;
// 319 is the longest length whose second length byte stays below 5: 319 >> 6 is 4, while 320 >> 6
// would be 5, the lowest first text byte that the one-byte form accepts.
constexpr std::size_t kMaxMessageLength = 319; // text + zero
// The byte before the first message; decoding always clears the low bits of a region's first
// byte, so the marker uses the top bit.
constexpr std::uint8_t kMarker = 0x80;

// Terminators in the order the writer hands them out.
constexpr std::uint8_t kRotation[] = {0x20, 0x10, 0x40, 0x08, 0x04, 0x80};

// Each accepted terminator is a single bit that its own shift pushes out of the byte: 0x20 gives
// 11, and 0x20 << (11 - 8) is 0x100, whose low byte is 0. Callers take a result of 0 as "not
// accepted".
int shiftFor(std::uint8_t terminator)
{
    switch (terminator) {
    case 0x80: return 9;
    case 0x40: return 10;
    case 0x20: return 11;
    case 0x10: return 12;
    case 0x08: return 13;
    case 0x04: return 14;
    default: return 0;
    }
}

std::array<std::uint8_t, 6> defaultHeader(bool first)
{
    if (first)
        return {0x00, 0x80, 0x05, 0x20, 0x80, 0x00};
    return {0x00, 0x00, 0x01, 0x00, 0x20, 0x00};
}

// The region that a left shift by `bits` (1..7) turns into `decoded`, with its last byte set
// to `lastByte`; the bits of the last byte that survive the shift must agree with `decoded`.
std::vector<std::uint8_t> shiftBack(const std::vector<std::uint8_t>& decoded, int bits, std::uint8_t lastByte)
{
    const std::size_t n = decoded.size();
    // decoded must not be empty here. A left shift fills the low bits of the first byte with
    // zeros, so a set bit there has no encoding.
    if (decoded[0] & ((1u << bits) - 1u))
        throw std::invalid_argument("the low bits of a region's first decoded byte are always 0");
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned next = i + 1 < n ? decoded[i + 1] : 0u;
        // The high bits of this byte move down, and the low bits of the next byte fill the room
        // above them. With bits = 3, {0x80, 0x05} gives 0x10 | 0xA0 = 0xB0 as the first raw byte.
        out[i] = static_cast<std::uint8_t>((decoded[i] >> bits) | (next << (8 - bits)));
    }
    // The top bits of lastByte are shifted out in decoding, so they are free; the low 8 - bits are
    // not. For lastByte 0x20 and bits 3 the mask is 0x1F and the kept part 0, so the last decoded
    // byte must be below 8.
    const unsigned keptMask = (1u << (8 - bits)) - 1u;
    if (static_cast<unsigned>(decoded[n - 1] >> bits) != (lastByte & keptMask))
        throw std::invalid_argument("the region's last decoded byte cannot be encoded with this terminator");
    out[n - 1] = lastByte;
    return out;
}

// Appends length, text and zero to out. It throws before the first push_back, so a refused message
// leaves out unchanged.
void appendMessage(std::vector<std::uint8_t>& out, const Message& message)
{
    const std::size_t length = message.text.size() + 1;
    if (length > kMaxMessageLength)
        throw std::invalid_argument("message longer than 318 characters: " + message.text.substr(0, 40));
    // The comparison is signed, so bytes from 0x80 up are negative and fail, as does an empty
    // text. In the two-byte form the second byte is 0 to 4, so a first text byte of 5 or more
    // cannot be mistaken for it.
    const bool textFitsOneByte = !message.text.empty() && static_cast<signed char>(message.text[0]) >= 5;
    LengthForm form = message.length;
    if (form == LengthForm::Auto)
        form = (length < 64 && textFitsOneByte) ? LengthForm::OneByte : LengthForm::TwoBytes;
    if (form == LengthForm::OneByte) {
        if (length > 127 || !textFitsOneByte)
            throw std::invalid_argument("message cannot carry a one-byte length: " + message.text.substr(0, 40));
        out.push_back(static_cast<std::uint8_t>(length));
    } else {
        // The first byte is 64 to 127 and holds the low six bits. A length of 100 becomes 64 + 36
        // = 100, then 1; an empty text has length 1 and becomes 65, then 0.
        out.push_back(static_cast<std::uint8_t>(64 + (length & 63)));
        out.push_back(static_cast<std::uint8_t>(length >> 6));
    }
    out.insert(out.end(), message.text.begin(), message.text.end());
    out.push_back(0);
}

// The encoded messages and the offsets (in `data`) where each message starts.
std::vector<std::uint8_t> encodeMessages(const std::vector<Message>& messages, std::vector<std::size_t>& starts)
{
    std::vector<std::uint8_t> data;
    for (const Message& message : messages) {
        // Taken before the message is appended, so it is the offset of the length byte. Every
        // message adds bytes, so data[start] exists for each entry.
        starts.push_back(data.size());
        appendMessage(data, message);
    }
    return data;
}

// Tells whether a message's first length byte equals the terminator. The start byte is compared as
// signed, -128 to 127, so 0x80 (128) never collides; a 31-character text with a one-byte length
// starts with 32 and collides with 0x20.
bool collides(std::uint8_t terminator, const std::vector<std::uint8_t>& startBytes)
{
    for (std::uint8_t b : startBytes)
        if (static_cast<int>(static_cast<signed char>(b)) == static_cast<int>(terminator))
            return true;
    return false;
}

// A terminator for a full-size packet whose message starts must not be taken for it.
std::uint8_t fullSizeTerminator(std::uint8_t explicitTerminator, const std::vector<std::uint8_t>& startBytes,
                                std::size_t index, bool reDecode)
{
    if (explicitTerminator) {
        if (collides(explicitTerminator, startBytes))
            throw std::invalid_argument("a message of this full-size packet starts with its terminator byte");
        return explicitTerminator;
    }
    for (std::size_t k = 0; k < 6; ++k) {
        // The search begins at the packet's place in the rotation and goes round once. For index 1
        // it tries 0x10 first, then 0x40 if a message starts with 16.
        std::uint8_t t = kRotation[(index + k) % 6];
        // A re-decoded packet needs the decoded byte at offset 7 to match its terminator, and
        // under the signed comparison of collides no byte matches 0x80.
        if (reDecode && t == 0x80)
            continue;
        if (!collides(t, startBytes))
            return t;
    }
    // Reached only with reDecode, when the five remaining terminators all occur as start bytes;
    // without it 0x80 always fits.
    throw std::invalid_argument("no terminator fits this full-size packet");
}

void checkTerminator(std::uint8_t terminator)
{
    if (shiftFor(terminator) == 0)
        throw std::invalid_argument("terminator byte not accepted by the reader");
}

} // namespace

Message::Message(std::string sText, LengthForm form) : text(std::move(sText)), length(form)
{
}
// szText must not be null, since a std::string is built from it.
Message::Message(const char* szText, LengthForm form) : text(szText), length(form)
{
}

// Values are joined as they are, without quoting or escaping, so a space in a name ends up as a
// space between fields.
std::string packageMessage(const PackageEntry& entry)
{
    return "USES PKG=" + entry.name + " FNAME=" + entry.fileName + " SIZE=" + std::to_string(entry.size) +
           " GUID=" + entry.guid + " GEN=" + std::to_string(entry.generation) + " FLAGS=" + std::to_string(entry.flags);
}

std::string welcomeMessage(const std::string& level, std::int32_t tickRate)
{
    return "WELCOME LEVEL=" + level + " TICKRATE=" + std::to_string(tickRate);
}

// Works as one long left shift, in which bits leaving the top of a byte enter the bottom of the
// next. A region refused for its terminator or for being empty is left unchanged.
bool referenceDecode(std::vector<std::uint8_t>& region, int shift)
{
    if (region.empty())
        return false;
    // The last byte has to be read before the loop, which overwrites it with its decoded value.
    if (shift <= 0)
        shift = shiftFor(region.back());
    if (shift == 0)
        return false;
    std::uint32_t c = 0;
    for (std::uint8_t& b : region) {
        // c carries the overflow to the next byte. For {0xB0, 0x20} with shift 11, c becomes 0x580
        // and the byte 0x80; then (0x10000 + 0x580) >> 8 is 0x105 and the byte 0x05.
        c = ((static_cast<std::uint32_t>(b) << shift) + c) >> 8;
        b = static_cast<std::uint8_t>(c);
    }
    return true;
}

std::vector<std::uint8_t> encodeRegion(const std::vector<std::uint8_t>& decoded, std::uint8_t terminator)
{
    // Has to come first: for a terminator that is not accepted, shiftFor gives 0 and the bit count
    // below would be -8.
    checkTerminator(terminator);
    if (decoded.empty())
        throw std::invalid_argument("empty region");
    std::vector<std::uint8_t> region = shiftBack(decoded, shiftFor(terminator) - 8, terminator);
    std::vector<std::uint8_t> check = region;
    // The shift is left to referenceDecode, so this also proves that the last byte selects the
    // right one. Input that cannot be encoded has already thrown in shiftBack; a mismatch here
    // means the two functions disagree.
    if (!referenceDecode(check) || check != decoded)
        throw std::logic_error("region encoding does not decode back");
    return region;
}

std::vector<std::uint8_t> buildPacket(const Packet& packet, bool first, std::size_t index)
{
    if (packet.terminator)
        checkTerminator(packet.terminator);
    if (packet.reDecode && !packet.fullSize)
        throw std::invalid_argument("reDecode needs a full-size packet");
    const std::array<std::uint8_t, 6> header = packet.header.value_or(defaultHeader(first));
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    const std::size_t regionSize = kMaxPacket - kRegionStart;

    // A region given directly takes precedence over messages, leadingZeros, padding and reDecode,
    // and its terminator is not compared with any message start.
    if (packet.decoded) {
        std::vector<std::uint8_t> decoded = *packet.decoded;
        if (packet.fullSize) {
            if (decoded.size() > regionSize)
                throw std::invalid_argument("decoded region longer than a packet");
            decoded.resize(regionSize, 0);
        } else if (decoded.empty() || decoded.size() > regionSize) {
            throw std::invalid_argument("decoded region empty or longer than a packet");
        }
        const std::uint8_t t = packet.terminator ? packet.terminator : kRotation[index % 6];
        std::vector<std::uint8_t> region = encodeRegion(decoded, t);
        bytes.insert(bytes.end(), region.begin(), region.end());
        return bytes;
    }

    std::vector<std::size_t> starts;
    const std::vector<std::uint8_t> data = encodeMessages(packet.messages, starts);
    std::vector<std::uint8_t> startBytes;
    for (std::size_t s : starts)
        startBytes.push_back(data[s]);

    if (!packet.fullSize) {
        std::vector<std::uint8_t> decoded{kMarker};
        decoded.insert(decoded.end(), data.begin(), data.end());
        // A message ends in 0, which can be the last decoded byte. With neither message nor
        // padding the marker 0x80 would be last, and encodeRegion throws.
        decoded.resize(decoded.size() + packet.padding, 0);
        // Exactly 512 bytes would make a full-size packet, so the limit is 511: the six header
        // bytes, the marker and up to 504 bytes of messages and padding.
        if (kRegionStart + decoded.size() >= kMaxPacket)
            throw std::invalid_argument("messages do not fit a packet below full size");
        const std::uint8_t t = packet.terminator ? packet.terminator : kRotation[index % 6];
        std::vector<std::uint8_t> region = encodeRegion(decoded, t);
        bytes.insert(bytes.end(), region.begin(), region.end());
        return bytes;
    }

    if (!packet.reDecode) {
        std::vector<std::uint8_t> decoded(packet.leadingZeros, 0);
        decoded.push_back(kMarker);
        decoded.insert(decoded.end(), data.begin(), data.end());
        if (decoded.size() > regionSize)
            throw std::invalid_argument("messages do not fit a full-size packet");
        decoded.resize(regionSize, 0);
        // A full-size packet needs a terminator that differs from every message start, so the
        // rotation is not used directly as it is above.
        const std::uint8_t t = fullSizeTerminator(packet.terminator, startBytes, index, false);
        std::vector<std::uint8_t> region = encodeRegion(decoded, t);
        bytes.insert(bytes.end(), region.begin(), region.end());
        return bytes;
    }

    // Re-decoded packet: raw offsets 11..511 decode with shift 14 into the messages (from
    // offset 12); offsets 6 and 7 decode with the terminator's shift so that the byte the
    // reader looks at (offset 7) equals the terminator.
    const std::size_t rawRegionSize = kMaxPacket - kRawRegionStart;
    std::vector<std::uint8_t> second{kMarker}; // raw offset 11, which the reader steps over
    second.insert(second.end(), data.begin(), data.end());
    if (second.size() > rawRegionSize)
        throw std::invalid_argument("messages do not fit a re-decoded packet");
    // The zero fill leaves a last decoded byte that shiftBack can encode; with no room left over,
    // the last message's own zero does the same.
    second.resize(rawRegionSize, 0);
    const std::uint8_t t = fullSizeTerminator(packet.terminator, startBytes, index, true);
    const int shift = shiftFor(t);

    bool found = false;
    std::uint8_t b6 = 0, b7 = 0;
    // Tries byte pairs until one decodes to a non-zero byte followed by t; found ends both loops.
    // For t = 0x20 (shift 11) the result is 1 and 4: 1 << 3 gives 8, and (4 << 3) + 0 gives 0x20.
    // For t = 0x04 (shift 14) it is 17 and 0, where the 4 comes wholly from the overflow of 17 <<
    // 6.
    for (unsigned a = 1; a < 256 && !found; ++a) {
        for (unsigned b = 0; b < 256 && !found; ++b) {
            std::uint32_t c = (a << shift) >> 8;
            const std::uint8_t d6 = static_cast<std::uint8_t>(c);
            c = ((b << shift) + c) >> 8;
            const std::uint8_t d7 = static_cast<std::uint8_t>(c);
            if (d6 != 0 && d7 == t) {
                b6 = static_cast<std::uint8_t>(a);
                b7 = static_cast<std::uint8_t>(b);
                found = true;
            }
        }
    }
    if (!found)
        throw std::logic_error("no lead bytes decode to the terminator");
    bytes.push_back(b6);
    bytes.push_back(b7);
    bytes.resize(kRawRegionStart, 0);
    // 6 is the fixed shift 14 less 8, whatever t is. This works with each accepted terminator
    // because their low two bits, the ones a shift by 6 keeps, are all 0.
    std::vector<std::uint8_t> rawRegion = shiftBack(second, 6, t);
    bytes.insert(bytes.end(), rawRegion.begin(), rawRegion.end());

    std::vector<std::uint8_t> check1(bytes.begin() + kRegionStart, bytes.end());
    std::vector<std::uint8_t> check2(bytes.begin() + kRawRegionStart, bytes.end());
    // Checks both passes over the same raw bytes: the first from offset 6 with the shift that t
    // selects, the second from offset 11 with shift 14. The order matters, as check1 is decoded
    // before its bytes are compared.
    if (!referenceDecode(check1) || check1[0] == 0 || check1[1] != t || !referenceDecode(check2, 14) ||
        check2 != second)
        throw std::logic_error("re-decoded packet does not decode back");
    return bytes;
}

DemoWriter& DemoWriter::add(const Packet& packet)
{
    // m_packets is read before addRawPacket raises it, so it is the zero-based index of this
    // packet. If buildPacket throws, the writer is unchanged.
    return addRawPacket(buildPacket(packet, m_packets == 0, m_packets));
}

DemoWriter& DemoWriter::addMessages(const std::vector<std::string>& messages, std::size_t perPacket, bool fullSize)
{
    // Room for message bytes after the marker: below full size, or up to the full size.
    const std::size_t room = fullSize ? kMaxPacket - kRegionStart - 1 : kMaxPacket - kRegionStart - 2;
    Packet packet;
    packet.fullSize = fullSize;
    std::size_t used = 0;
    // Does nothing without pending messages, so no empty packet is written. Only the messages are
    // cleared; fullSize stays set for the next packet.
    auto flush = [&] {
        if (!packet.messages.empty())
            add(packet);
        packet.messages.clear();
        used = 0;
    };
    for (const std::string& text : messages) {
        std::vector<std::uint8_t> encoded;
        // Encoded here only to measure it, with the same Auto form that add uses later. The
        // largest result is 2 + 319 = 321 bytes, so one message always fits an empty packet.
        appendMessage(encoded, Message(text));
        if ((perPacket && packet.messages.size() == perPacket) || used + encoded.size() > room)
            flush();
        packet.messages.emplace_back(text);
        used += encoded.size();
    }
    flush();
    return *this;
}

DemoWriter& DemoWriter::addRawPacket(const std::vector<std::uint8_t>& bytes)
{
    // Only packets added here or through add are counted. A raw packet added first therefore uses
    // up the first-packet header, while addFrame and addBytes called directly do not.
    ++m_packets;
    return addFrame(static_cast<std::uint32_t>(bytes.size()), bytes);
}

DemoWriter& DemoWriter::addFrame(std::uint32_t declaredLength, const std::vector<std::uint8_t>& bytes)
{
    auto put32 = [this](std::uint32_t v) {
        // Lowest byte first, whatever the machine's byte order: 300 is written as 0x2C 0x01 0x00
        // 0x00.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The frame number advances for each frame, including those added directly, so it can run
    // ahead of m_packets. declaredLength is not compared with bytes.size().
    put32(m_frameNumber++);
    put32(0);
    put32(declaredLength);
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

DemoWriter& DemoWriter::addBytes(const std::vector<std::uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

DemoWriter& DemoWriter::addFillerFrames(std::size_t count, std::size_t packetSize)
{
    if (packetSize < 7 || packetSize >= kMaxPacket)
        throw std::invalid_argument("filler packets hold 7 to 511 bytes");
    for (std::size_t i = 0; i < count; ++i) {
        Packet packet;
        // Only the region is built here, as add puts the six header bytes in front: the default of
        // 300 bytes leaves 294, the marker and 293 zeros.
        std::vector<std::uint8_t> decoded(packetSize - kRegionStart, 0);
        decoded[0] = kMarker;
        packet.decoded = decoded;
        add(packet);
    }
    return *this;
}

void DemoWriter::write(const std::filesystem::path& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot create " + path.string());
    out.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> buildDemo(const std::vector<std::string>& messages, const DemoOptions& options)
{
    DemoWriter writer;
    writer.addMessages(messages, options.messagesPerPacket, options.fullSize);
    // Fillers follow the messages, so the first-packet header goes to a message packet whenever
    // there is one.
    writer.addFillerFrames(options.fillerFrames);
    return writer.bytes();
}

void writeDemo(const std::filesystem::path& path, const std::vector<std::string>& messages, const DemoOptions& options)
{
    // Same calls in the same order as buildDemo, so equal arguments give a file with the bytes
    // that buildDemo returns.
    DemoWriter writer;
    writer.addMessages(messages, options.messagesPerPacket, options.fullSize);
    writer.addFillerFrames(options.fillerFrames);
    writer.write(path);
}

} // namespace vandrel::testing
