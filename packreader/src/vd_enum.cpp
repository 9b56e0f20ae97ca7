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

// Copies n bytes (at most the field's capacity less its zero) and the terminating zero. The
// stores never pass szField[n]: longer pieces overlap instead of running over.
void copyText(char* szField, const char* pszValue, int32_t n)
{
    if (n >= 16) {
        int32_t i = 0;
        for (; i + 16 < n; i += 16)
            std::memcpy(szField + i, pszValue + i, 16);
        std::memcpy(szField + n - 16, pszValue + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(szField, pszValue, 8);
        std::memcpy(szField + n - 8, pszValue + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(szField, pszValue, 4);
        std::memcpy(szField + n - 4, pszValue + n - 4, 4);
    } else if (n > 0) {
        szField[0] = pszValue[0];
        szField[n >> 1] = pszValue[n >> 1];
        szField[n - 1] = pszValue[n - 1];
    }
    szField[n] = 0;
}

void copyValue(char* szField, const char* pszValue, int32_t n, int32_t dwMaxChars)
{
    if (szField != nullptr)
        copyText(szField, pszValue, n < dwMaxChars ? n : dwMaxChars);
}

// The value of the dwLength characters at sz: leading white space, an optional sign, then
// decimal digits; no digits give 0. Values out of range stop at the 32-bit limits. Reads 8
// bytes from sz on (the packet buffers keep kScanSlack bytes after their zero).
int32_t decimalValue(const char* sz, int32_t dwLength)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sz);
    const unsigned char* const pEnd = p + dwLength;
    // Most values are a few plain digits. One to seven of them are read from one 8-byte word:
    // the lowest byte flagged as not a digit (or past the value) is exact, as the bytes below
    // it neither borrow nor carry, and the digits, moved to the top of the word, are added up
    // in pairs, fours and eights.
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t w;
        std::memcpy(&w, p, sizeof(w));
        const uint64_t x = w - 0x3030303030303030ull;
        uint64_t wStop = (x | (x + 0x7676767676767676ull)) & 0x8080808080808080ull;
        if (dwLength < 8)
            wStop |= 0x8080808080808080ull << (8 * dwLength);
        const int nDigits = std::countr_zero(wStop) >> 3;
        if (nDigits == 1)
            return static_cast<int32_t>(x & 0xFF);
        if (nDigits >= 2 && nDigits <= 7) {
            uint64_t v = x << (8 * (8 - nDigits));
            v = ((v & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
            v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
            return static_cast<int32_t>(((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
        }
    }
    while (p < pEnd && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool bNegative = false;
    if (p < pEnd && (*p == '+' || *p == '-'))
        bNegative = *p++ == '-';
    int64_t n = 0;
    for (; p < pEnd && *p >= '0' && *p <= '9'; ++p) {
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

// The bytes of one message text as bit maps: bit i of word w stands for the byte at offset
// 64 * w + i. A text lies inside one packet buffer, so its zero byte is at most kMaxPacket
// bytes from its start.
constexpr int32_t kMapWords = (kMaxPacket + 64) / 64;

struct TextMap {
    uint64_t awEnd[kMapWords]; // a space or a zero byte; every offset from the text's zero on
    uint64_t awEquals[kMapWords];
    int32_t dwWords; // words that hold the text and its zero byte
};

// Maps the text at p up to its first zero byte. Reads whole 16-byte blocks: up to 15 bytes past
// that zero must be readable (packet buffers keep kScanSlack bytes after their zero).
void mapText(const char* p, TextMap* pMap)
{
#if VD_SIMD
    const __m128i vSpace = _mm_set1_epi8(' ');
    const __m128i vEquals = _mm_set1_epi8('=');
    const __m128i vZero = _mm_setzero_si128();
    for (int32_t w = 0;; ++w, p += 64) {
        uint64_t wEnd = 0, wEquals = 0;
        for (int32_t k = 0; k < 64; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            const uint64_t wZero = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vZero)));
            wEnd |= (wZero | static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vSpace)))) << k;
            wEquals |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vEquals)))) << k;
            if (wZero) {
                pMap->awEnd[w] = wEnd | (~0ull << (k + std::countr_zero(wZero)));
                pMap->awEquals[w] = wEquals;
                pMap->dwWords = w + 1;
                return;
            }
        }
        pMap->awEnd[w] = wEnd;
        pMap->awEquals[w] = wEquals;
    }
#else
    for (int32_t w = 0;; ++w, p += 64) {
        uint64_t wEnd = 0, wEquals = 0;
        for (int32_t i = 0; i < 64; ++i) {
            if (p[i] == 0) {
                pMap->awEnd[w] = wEnd | (~0ull << i);
                pMap->awEquals[w] = wEquals;
                pMap->dwWords = w + 1;
                return;
            }
            wEnd |= static_cast<uint64_t>(p[i] == ' ') << i;
            wEquals |= static_cast<uint64_t>(p[i] == '=') << i;
        }
        pMap->awEnd[w] = wEnd;
        pMap->awEquals[w] = wEquals;
    }
#endif
}

// The first set bit from dwFrom up to dwEnd (excluded), or -1.
inline int32_t nextBitBefore(const uint64_t* aw, int32_t dwFrom, int32_t dwEnd)
{
    int32_t w = dwFrom >> 6;
    const int32_t wLast = (dwEnd - 1) >> 6;
    uint64_t m = aw[w] & (~0ull << (dwFrom & 63));
    while (m == 0 && w < wLast)
        m = aw[++w];
    if (m == 0)
        return -1;
    const int32_t dwBit = (w << 6) + std::countr_zero(m);
    return dwBit < dwEnd ? dwBit : -1;
}

// Applies the token from dwStart to dwEnd (excluded) of the text psz to the record. Returns
// whether its key is "WEL".
inline bool applyToken(char* psz, int32_t dwStart, int32_t dwEnd, const uint64_t* awEquals, PackInfo* record)
{
    // A key is the token's first three characters. Letters compare without case: c | 0x20 is
    // a given lower-case letter only for that letter and its capital, and for no space, zero
    // byte or "=", so a token shorter than three letters matches no key and the first "=" of
    // a matching token comes after its key.
    uint32_t nKey;
    std::memcpy(&nKey, psz + dwStart, sizeof(nKey));
    nKey = (littleEndian(nKey) | 0x202020u) & 0xFFFFFFu;
    char* szField;
    int32_t dwMaxChars = VD_TEXT_CHARS;
    int32_t* pnNumber;
    switch (nKey) {
    case key("gui"): szField = record->szGuid, dwMaxChars = VD_GUID_CHARS; break;
    case key("pkg"): szField = record->szPackage; break;
    case key("fna"): szField = record->szFileName; break;
    case key("lev"): szField = record->szLevel; break;
    case key("fla"): pnNumber = &record->nFlags; goto number;
    case key("siz"): pnNumber = &record->nFileSize; goto number;
    case key("gen"): pnNumber = &record->nGeneration; goto number;
    case key("tic"): pnNumber = &record->nTickRate; goto number;
    case key("wel"): return true;
    default: return false;
    }
    {
        // A text value: everything after the first "=" (empty without one).
        const int32_t dwEquals = nextBitBefore(awEquals, dwStart + 3, dwEnd);
        const int32_t dwValue = dwEquals < 0 ? dwEnd : dwEquals + 1;
        copyValue(szField, psz + dwValue, dwEnd - dwValue, dwMaxChars);
        return false;
    }
number : {
    const int32_t dwEquals = nextBitBefore(awEquals, dwStart + 3, dwEnd);
    *pnNumber = dwEquals < 0 ? 0 : decimalValue(psz + dwEquals + 1, dwEnd - dwEquals - 1);
    return false;
}
}

// Reads one message text (at psz, up to its zero byte) into the record in one pass over its
// bit maps. Tokens are the runs between spaces; each is split off in place (the space after
// it becomes a zero byte) and applied to the record. Returns whether a token had the key
// "WEL".
bool readMessage(char* psz, PackInfo* record)
{
    TextMap map;
    mapText(psz, &map);
    bool bWelcome = false;
    // The edges of the tokens: the bytes whose kind (separator or not) differs from the byte
    // before; the byte before the text counts as a separator. Starts and ends alternate, and
    // the last token ends at the latest at the text's zero byte.
    uint64_t wBefore = 1;
    int32_t dwStart = -1; // a token that goes on from the word before
    for (int32_t w = 0; w < map.dwWords; ++w) {
        const uint64_t wEnd = map.awEnd[w];
        uint64_t wEdges = wEnd ^ ((wEnd << 1) | wBefore);
        wBefore = wEnd >> 63;
        if (wEdges == 0)
            continue;
        const int32_t dwBase = w << 6;
        if (dwStart >= 0) {
            const int32_t dwAt = dwBase + std::countr_zero(wEdges);
            wEdges &= wEdges - 1;
            // The token is read before its end becomes a zero byte: a load over a byte just
            // stored waits for the store.
            bWelcome |= applyToken(psz, dwStart, dwAt, map.awEquals, record);
            psz[dwAt] = 0;
            dwStart = -1;
        }
        while (wEdges) {
            const int32_t dwFrom = dwBase + std::countr_zero(wEdges);
            wEdges &= wEdges - 1;
            if (wEdges == 0) {
                dwStart = dwFrom;
                break;
            }
            const int32_t dwAt = dwBase + std::countr_zero(wEdges);
            wEdges &= wEdges - 1;
            bWelcome |= applyToken(psz, dwFrom, dwAt, map.awEquals, record);
            psz[dwAt] = 0;
        }
    }
    return bWelcome;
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
    const bool bWelcome = readMessage(reinterpret_cast<char*>(g_pbCursorBase + g_dwCursor), record);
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
