// SPDX-License-Identifier: MIT
// The package walk: FindFirstPack, FindNextPack, FindClosePack.
#include "vd_internal.h"

#include "Vandrel.h"

#include <cstring>

using namespace vandrel::detail;

namespace {

FileHandle g_hDemo;
bool g_bOpen = false;   // a demo file is open
bool g_bActive = false; // the walk goes on: the last result was 1

unsigned char g_abPacket[kPacketBuffer + kScanSlack];
unsigned char g_abRaw[kPacketBuffer + kScanSlack];
// The packet as read: in the read buffer, or in g_abRaw when the frame did not lie whole in
// it or once the raw copy has been decoded again.
const unsigned char* g_pbRaw = g_abRaw;
// The demo is read through one fixed buffer for the whole walk.
unsigned char g_abReadBuffer[64 * 1024];
FrameSource g_source;
int32_t g_dwPacketSize = 0;
bool g_bFullSize = false;
int32_t g_nPacketCount = 0;

// The cursor: an offset into the packet buffer or, after a re-decode, into the raw copy.
// It never passes g_dwPacketSize, where the buffer holds a zero byte.
unsigned char* g_pbCursorBase = g_abPacket;
int32_t g_dwCursor = 0;

char g_szFullPath[kPathBuffer];

// Header bytes of the first packet (offsets 1 to 4) and of later ones (offsets 2 and 4).
bool headerAccepted(const unsigned char* pb, int32_t dwSize, bool bFirst)
{
    if (dwSize < 7)
        return false;
    if (bFirst)
        return pb[1] == 0x80 && pb[2] == 0x05 && pb[3] == 0x20 && pb[4] == 0x80;
    return pb[2] == 0x01 && pb[4] == 0x20;
}

void skipZeros()
{
    while (g_dwCursor < g_dwPacketSize && g_pbCursorBase[g_dwCursor] == 0)
        ++g_dwCursor;
}

// The first three characters as a number, the first in the low byte.
constexpr uint32_t key(const char (&sz)[4])
{
    return static_cast<uint32_t>(sz[0]) | (static_cast<uint32_t>(sz[1]) << 8) | (static_cast<uint32_t>(sz[2]) << 16);
}

uint32_t littleEndian(uint32_t n)
{
    if constexpr (std::endian::native == std::endian::little)
        return n;
    else
        return ((n & 0xFFu) << 24) | ((n & 0xFF00u) << 8) | ((n >> 8) & 0xFF00u) | (n >> 24);
}

// Copies a token's value (from dwEquals + 1 to the token's end; empty without "="), cut to
// dwMaxChars characters.
void copyValue(char* szField, const char* pszToken, int32_t dwToken, int32_t dwEquals, int32_t dwMaxChars)
{
    if (szField == nullptr)
        return;
    int32_t n = dwEquals < 0 ? 0 : dwToken - dwEquals - 1;
    if (n > dwMaxChars)
        n = dwMaxChars;
    const char* pszValue = pszToken + dwEquals + 1;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        std::memcpy(szField + i, pszValue + i, 8);
    for (; i < n; ++i)
        szField[i] = pszValue[i];
    szField[n] = 0;
}

// Leading white space, an optional sign, then decimal digits; no digits give 0. Values out
// of range stop at the 32-bit limits.
int32_t decimalValue(const char* sz)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sz);
    // Most values are a few plain digits: up to nine of them cannot pass the limits.
    uint32_t nDigit = static_cast<uint32_t>(*p) - '0';
    if (nDigit <= 9) {
        uint32_t n = 0;
        int i = 0;
        for (; i < 9 && nDigit <= 9; ++i, nDigit = static_cast<uint32_t>(*++p) - '0')
            n = n * 10 + nDigit;
        if (nDigit > 9)
            return static_cast<int32_t>(n);
        p -= i; // ten digits or more: read again below
    }
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool bNegative = false;
    if (*p == '+' || *p == '-')
        bNegative = *p++ == '-';
    int64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > 2147483648LL)
            n = 2147483648LL;
    }
    if (bNegative)
        n = -n;
    if (n > 2147483647LL)
        n = 2147483647LL;
    return static_cast<int32_t>(n);
}

int32_t numberValue(const char* pszToken, int32_t dwEquals)
{
    return dwEquals < 0 ? 0 : decimalValue(pszToken + dwEquals + 1);
}

void clearRecord(PackInfo* record)
{
    if (record->szGuid)
        record->szGuid[0] = 0;
    if (record->szPackage)
        record->szPackage[0] = 0;
    record->nFlags = 0;
    record->nFileSize = 0;
    record->nGeneration = 0;
    if (record->szFileName)
        record->szFileName[0] = 0;
}

// Reads the next frame and makes it the current packet. VD_RECORD when the cursor stands
// on the packet's first message, otherwise the walk's result.
int32_t takeNextPacket()
{
    Frame frame;
    // The packet is decoded from where it was read into the packet buffer; the raw copy is
    // made only when a message asks for it to be decoded again.
    FrameStatus status = readFrameView(&g_source, g_abRaw, &frame, &g_pbRaw);
    if (status == FrameStatus::EndOfFile) {
        showMessage(kInformation, kTitle, "Read: %ld", static_cast<long>(frame.dwLastRead));
        return VD_END_OF_FILE;
    }
    if (status == FrameStatus::TooLong)
        return VD_WALK_END;
    g_dwPacketSize = frame.dwPacketSize;
    g_bFullSize = frame.bFullSize;
    g_abPacket[0] = 0;
    g_pbCursorBase = g_abPacket;
    g_dwCursor = 0;

    if (!headerAccepted(g_pbRaw, g_dwPacketSize, g_nPacketCount == 0)) {
        if (g_nPacketCount == 0)
            showMessage(kWarning, kTitle, "Specified file doesn't seem an UT2003 Demo.");
        return VD_WALK_END;
    }
    ++g_nPacketCount;
    std::memcpy(g_abPacket, g_pbRaw, 6);
    if (decodeRegionTo(g_abPacket + 6, g_pbRaw + 6, g_dwPacketSize - 6, -1) != VD_OK)
        return VD_WALK_END;
    g_abPacket[g_dwPacketSize] = 0;
    g_dwCursor = 6;
    if (g_bFullSize)
        skipZeros();
    if (g_dwCursor < g_dwPacketSize)
        ++g_dwCursor;
    return VD_RECORD;
}

int32_t nextRecord(PackInfo* record)
{
    if (g_pbCursorBase[g_dwCursor] == 0) {
        int32_t nResult = takeNextPacket();
        if (nResult != VD_RECORD)
            return nResult;
    }

    if (g_bFullSize) {
        // The byte is compared as a signed value, so a remembered 128 never matches.
        int nByte = static_cast<signed char>(g_pbCursorBase[g_dwCursor]);
        if (nByte == static_cast<int>(rememberedTerminator())) {
            g_abRaw[g_dwPacketSize] = 0;
            decodeRegionTo(g_abRaw + 11, g_pbRaw + 11, g_dwPacketSize - 11, 14);
            g_pbRaw = g_abRaw;
            g_pbCursorBase = g_abRaw;
            g_dwCursor = 12;
        }
        skipZeros();
    }

    // Message length: one byte, or two when the second, taken as signed, is below 5.
    if (g_dwCursor >= g_dwPacketSize)
        return VD_WALK_END;
    int32_t L = static_cast<signed char>(g_pbCursorBase[g_dwCursor++]);
    if (g_dwCursor < g_dwPacketSize) {
        int32_t b = static_cast<signed char>(g_pbCursorBase[g_dwCursor]);
        if (b < 5) {
            L += (b - 1) * 64;
            ++g_dwCursor;
        }
    }
    // The tokens are read first, up to the text's zero byte (at the latest the one after the
    // packet); the length is used only to step to the next message.
    // Tokens are split in place: the first space after each token becomes a zero byte.
    char* p = reinterpret_cast<char*>(g_pbCursorBase + g_dwCursor);
    bool bWelcome = false;
    for (;;) {
        while (*p == ' ')
            ++p;
        if (*p == 0)
            break;
        char* pszToken = p;
        int32_t dwEquals;
        p = scanToken(p, &dwEquals);
        const int32_t dwToken = static_cast<int32_t>(p - pszToken);
        if (*p == ' ')
            *p++ = 0;
        // A key is the token's first three characters; shorter tokens match no key. Letters
        // compare without case: c | 0x20 is a given lower-case letter only for that letter
        // and its capital.
        if (dwToken < 3)
            continue;
        uint32_t nKey;
        std::memcpy(&nKey, pszToken, sizeof(nKey));
        switch ((littleEndian(nKey) | 0x202020u) & 0xFFFFFFu) {
        case key("gui"): copyValue(record->szGuid, pszToken, dwToken, dwEquals, VD_GUID_CHARS); break;
        case key("pkg"): copyValue(record->szPackage, pszToken, dwToken, dwEquals, VD_TEXT_CHARS); break;
        case key("fla"): record->nFlags = numberValue(pszToken, dwEquals); break;
        case key("siz"): record->nFileSize = numberValue(pszToken, dwEquals); break;
        case key("gen"): record->nGeneration = numberValue(pszToken, dwEquals); break;
        case key("fna"): copyValue(record->szFileName, pszToken, dwToken, dwEquals, VD_TEXT_CHARS); break;
        case key("tic"): record->nTickRate = numberValue(pszToken, dwEquals); break;
        case key("lev"): copyValue(record->szLevel, pszToken, dwToken, dwEquals, VD_TEXT_CHARS); break;
        case key("wel"): bWelcome = true; break;
        default: break;
        }
    }
    if (bWelcome)
        return VD_WALK_END;
    // The next message must start inside the packet or at its end: a length that does not
    // move forward or passes the packet's end cannot be followed.
    if (L <= 0 || L > g_dwPacketSize - g_dwCursor)
        return VD_WALK_END;
    g_dwCursor += L;
    return VD_RECORD;
}

void closeWalk()
{
    g_abPacket[0] = 0;
    g_abRaw[0] = 0;
    g_pbRaw = g_abRaw;
    g_pbCursorBase = g_abPacket;
    g_dwCursor = 0;
    g_nPacketCount = 0;
    g_bFullSize = false;
    g_dwPacketSize = 0;
    g_source = FrameSource{};
    if (g_bOpen)
        closeFile(&g_hDemo);
    g_bOpen = false;
    g_bActive = false;
}

} // namespace

extern "C" {

VD_EXPORT int32_t VD_API FindNextPack(PackInfo* record)
{
    if (record == nullptr || !g_bActive)
        return VD_WALK_END;
    clearRecord(record);
    int32_t nResult = nextRecord(record);
    if (nResult != VD_RECORD)
        g_bActive = false;
    return nResult;
}

VD_EXPORT int32_t VD_API FindFirstPack(const char* fileName, const char* folder, PackInfo* record)
{
    if (g_bOpen)
        closeWalk();
    if (record == nullptr)
        return VD_WALK_END;
    if (!joinPath(g_szFullPath, folder, fileName, kPathBuffer - 1) || !openForReading(g_szFullPath, &g_hDemo)) {
        showMessage(kWarning, kTitle, "Unable to open specified file.\n\nFullPath: %s%s", folder ? folder : "",
                    fileName ? fileName : "");
        return VD_FILE_ERROR;
    }
    g_bOpen = true;
    g_bActive = true;
    g_source = FrameSource{};
    g_source.hFile = g_hDemo;
    g_source.pbBuffer = g_abReadBuffer;
    g_source.dwCapacity = static_cast<int32_t>(sizeof(g_abReadBuffer));
    g_nPacketCount = 0;
    g_dwPacketSize = 0;
    g_bFullSize = false;
    g_abPacket[0] = 0;
    g_pbCursorBase = g_abPacket;
    g_dwCursor = 0;
    return FindNextPack(record);
}

VD_EXPORT int32_t VD_API FindClosePack(void)
{
    closeWalk();
    return VD_CLOSED;
}

} // extern "C"
