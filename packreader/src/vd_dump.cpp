// SPDX-License-Identifier: MIT
// The packet dump: Vd_GetFileInfo.
#include "vd_internal.h"

#include "Vandrel.h"

#include <cstring>

// The dump's byte shuffles need SSSE3; the library checks for it when it loads (VD_NO_SSSE3
// leaves them out).
#if VD_SIMD && (defined(__GNUC__) || defined(__clang__)) && !defined(VD_NO_SSSE3)
#define VD_SSSE3 1
#include <cpuid.h>
#include <tmmintrin.h>
#else
#define VD_SSSE3 0
#endif

using namespace vandrel::detail;

namespace {

const char kDashes[] = "--------------------------------------------------\r\n";
constexpr int32_t kDashesLength = static_cast<int32_t>(sizeof(kDashes) - 1);
// Room one message may take in the output: each text byte gives at most two (a one-letter
// word and its line end), then the dashes, and the blocks written past the end.
constexpr int32_t kMessageRoom = 2 * kPacketBuffer + kDashesLength + 32;

// Output size written by each call but the last: whole pages, so that no write ends inside a
// page that the next one has to fill.
constexpr int32_t kWritePiece = 256 * 1024;

// Output collected in a fixed buffer and written in pieces of kWritePiece bytes.
struct DumpWriter {
    FileHandle hFile;
    unsigned char* pbBuffer;
    int32_t dwFill = 0;
    bool bFailed = false;

    // Makes room for one message: a full piece is written and what follows it moves to the
    // buffer's start.
    void makeRoom()
    {
        if (dwFill < kWritePiece)
            return;
        if (!bFailed && !writeBytes(hFile, pbBuffer, kWritePiece))
            bFailed = true;
        dwFill -= kWritePiece;
        std::memmove(pbBuffer, pbBuffer + kWritePiece, static_cast<size_t>(dwFill));
    }

    void flush()
    {
        if (dwFill && !bFailed && !writeBytes(hFile, pbBuffer, dwFill))
            bFailed = true;
        dwFill = 0;
    }
};

unsigned char g_abPacket[kPacketBuffer + kScanSlack];
unsigned char g_abReadBuffer[64 * 1024];
unsigned char g_abWriteBuffer[kWritePiece + kMessageRoom];
char g_szDemoPath[kPathBuffer];
char g_szDumpPath[kPathBuffer];
char g_szTempPath[kPathBuffer];

// Writes the words of a text, each followed by a line end; returns the address of the text's
// zero byte.
using DumpWords = const char* (*)(const char*, unsigned char**);

#if VD_SIMD

// The bytes of a 16-byte block that belong to a word (neither a space nor the text's zero byte
// or any byte after it), bit i for byte i; *pnZeros gets the block's zero bytes.
inline uint32_t wordBytes(__m128i v, uint32_t* pnZeros)
{
    const uint32_t nSpaces = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    const uint32_t nZeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    *pnZeros = nZeros;
    return ~nSpaces & (nZeros ? (nZeros & (0u - nZeros)) - 1 : 0xFFFFu);
}

// 16 bytes at a time: each run of word bytes in a block is copied with one 16-byte load and
// store, and a line end goes before every word but the first (the last one gets its own).
// The text must be readable 31 bytes past its zero byte.
const char* dumpWordsSse2(const char* p, unsigned char** ppbOut)
{
    unsigned char* pbOut = *ppbOut;
    uint32_t nCarry = 0; // 1 when the byte before the block belongs to a word
    uint32_t nAny = 0;   // 1 once a word was written
    for (;; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        uint32_t nZeros;
        const uint32_t nWord = wordBytes(v, &nZeros);
        const uint32_t nStarts = nWord & ~((nWord << 1) | nCarry); // words that begin here
        uint32_t nRuns = nWord & ~(nWord << 1);                    // runs of word bytes
        uint32_t nLasts = nWord & ~(nWord >> 1);                   // their last bytes
        while (nRuns) {
            const uint32_t a = static_cast<uint32_t>(std::countr_zero(nRuns));
            const uint32_t b = static_cast<uint32_t>(std::countr_zero(nLasts));
            pbOut[0] = '\r';
            pbOut[1] = '\n';
            pbOut += 2 * ((nStarts >> a) & nAny);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pbOut),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + a)));
            pbOut += b - a + 1;
            nAny = 1;
            nRuns &= nRuns - 1;
            nLasts &= nLasts - 1;
        }
        if (nZeros) {
            p += std::countr_zero(nZeros);
            break;
        }
        nCarry = nWord >> 15;
    }
    pbOut[0] = '\r';
    pbOut[1] = '\n';
    pbOut += 2 * nAny;
    *ppbOut = pbOut;
    return p;
}

#if VD_SSSE3

// Each byte of a text gives its own output: a word byte itself, the space or zero after a
// word a line end, any other space nothing. Eight bytes and whether the byte before them
// belongs to a word (9 bits) pick a byte shuffle that writes their output at once.
struct ExpandTable {
    alignas(16) unsigned char abShuffle[512][16];
    unsigned char abLength[512];
};

constexpr ExpandTable makeExpandTable()
{
    ExpandTable t{};
    for (unsigned k = 0; k < 512; ++k) {
        unsigned n = 0;
        for (unsigned i = 0; i < 8; ++i) {
            const unsigned bWord = (k >> (i + 1)) & 1u;
            const unsigned bBefore = (k >> i) & 1u; // bit 0: the byte before the eight
            if (bWord) {
                t.abShuffle[k][n++] = static_cast<unsigned char>(i);
            } else if (bBefore) {
                t.abShuffle[k][n++] = 8; // '\r'
                t.abShuffle[k][n++] = 9; // '\n'
            }
        }
        t.abLength[k] = static_cast<unsigned char>(n);
        for (; n < 16; ++n)
            t.abShuffle[k][n] = 0x80;
    }
    return t;
}

constexpr ExpandTable kExpand = makeExpandTable();

// 16 bytes at a time, two shuffles of eight. The text must be readable 15 bytes past its zero
// byte; up to 16 bytes past the output's end are written.
__attribute__((target("ssse3"))) const char* dumpWordsSsse3(const char* p, unsigned char** ppbOut)
{
    unsigned char* pbOut = *ppbOut;
    const __m128i vLineEnd = _mm_set_epi8(0, 0, 0, 0, 0, 0, '\n', '\r', 0, 0, 0, 0, 0, 0, '\n', '\r');
    uint32_t nCarry = 0; // 1 when the byte before the block belongs to a word
    for (;; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        uint32_t nZeros;
        const uint32_t nWord = wordBytes(v, &nZeros);
        const uint32_t kLow = ((nWord << 1) | nCarry) & 0x1FFu;
        const uint32_t kHigh = (nWord >> 7) & 0x1FFu;
        const __m128i vLow = _mm_shuffle_epi8(
            _mm_unpacklo_epi64(v, vLineEnd), _mm_load_si128(reinterpret_cast<const __m128i*>(kExpand.abShuffle[kLow])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pbOut), vLow);
        pbOut += kExpand.abLength[kLow];
        const __m128i vHigh = _mm_shuffle_epi8(
            _mm_unpackhi_epi64(v, vLineEnd),
            _mm_load_si128(reinterpret_cast<const __m128i*>(kExpand.abShuffle[kHigh])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pbOut), vHigh);
        pbOut += kExpand.abLength[kHigh];
        if (nZeros) {
            *ppbOut = pbOut;
            return p + std::countr_zero(nZeros);
        }
        nCarry = nWord >> 15;
    }
}

bool hasSsse3()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3) != 0;
}

#endif

// Chosen once, when the library loads.
#if VD_SSSE3
const DumpWords g_pfnDumpWords = hasSsse3() ? dumpWordsSsse3 : dumpWordsSse2;
#else
const DumpWords g_pfnDumpWords = dumpWordsSse2;
#endif

#else

const char* dumpWordsPortable(const char* p, unsigned char** ppbOut)
{
    unsigned char* pbOut = *ppbOut;
    for (;;) {
        while (*p == ' ')
            ++p;
        if (*p == 0)
            break;
        int32_t dwEquals;
        const char* pEnd = scanToken(p, &dwEquals);
        std::memcpy(pbOut, p, static_cast<size_t>(pEnd - p));
        pbOut += pEnd - p;
        pbOut[0] = '\r';
        pbOut[1] = '\n';
        pbOut += 2;
        p = pEnd;
    }
    *ppbOut = pbOut;
    return p;
}

const DumpWords g_pfnDumpWords = dumpWordsPortable;

#endif

// Writes the words of the message text at pszText (ended by a zero byte, at most
// kMaxPacket - 1 characters), each followed by a line end, then the dashes. Returns the
// address of the text's zero byte.
const char* dumpMessage(DumpWriter* pOut, const char* pszText)
{
    pOut->makeRoom();
    unsigned char* pbOut = pOut->pbBuffer + pOut->dwFill;
    const char* p = g_pfnDumpWords(pszText, &pbOut);
    std::memcpy(pbOut, kDashes, static_cast<size_t>(kDashesLength));
    pbOut += kDashesLength;
    pOut->dwFill = static_cast<int32_t>(pbOut - pOut->pbBuffer);
    return p;
}

} // namespace

extern "C" {

VD_EXPORT int32_t VD_API Vd_GetFileInfo(const char* fileName, const char* folder)
{
    FileHandle hDemo;
    if (!joinPath(g_szDemoPath, folder, fileName, VD_MAX_DUMP_DEMO_PATH_CHARS) ||
        !openForReading(g_szDemoPath, &hDemo)) {
        showMessage(kWarning, kTitle, "Unable to open specified file.\n\nFullPath: %s%s", folder ? folder : "",
                    fileName ? fileName : "");
        return VD_FILE_ERROR;
    }
    joinPath(g_szDumpPath, g_szDemoPath, "packs.txt", kPathBuffer - 1);
    // The dump is written to a new file beside it that takes its place when complete.
    DumpWriter out{FileHandle{}, g_abWriteBuffer};
    if (!replaceable(g_szDumpPath) || !createTemporaryBeside(g_szDumpPath, g_szTempPath, &out.hFile)) {
        closeFile(&hDemo);
        showMessage(kWarning, kTitle, "Unable to create output file.\n\nFullPath: %s", g_szDumpPath);
        return VD_FILE_ERROR;
    }

    FrameSource source;
    source.hFile = hDemo;
    source.pbBuffer = g_abReadBuffer;
    source.dwCapacity = static_cast<int32_t>(sizeof(g_abReadBuffer));
    bool bEndOfFile = false;
    Frame frame;
    while (!out.bFailed) {
        const unsigned char* pbRead;
        FrameStatus status = readFrameView(&source, g_abPacket, &frame, &pbRead);
        if (status == FrameStatus::EndOfFile) {
            bEndOfFile = true;
            break;
        }
        if (status == FrameStatus::TooLong)
            break;
        const int32_t dwSize = frame.dwPacketSize;
        if (decodeRegionTo(g_abPacket, pbRead, dwSize, -1) != VD_OK)
            break;
        g_abPacket[dwSize] = 0;
        // Each message: two bytes, then its text up to a zero byte. Two bytes that end the
        // packet leave an empty text (the zero after the packet); two bytes that would pass
        // that zero, or a packet too short to reach offset 7, end this packet's walk.
        int32_t dwPos = 7;
        while (dwPos < dwSize && g_abPacket[dwPos] != 0 && dwPos + 2 <= dwSize) {
            const char* pszText = reinterpret_cast<const char*>(g_abPacket + dwPos + 2);
            dwPos = static_cast<int32_t>(reinterpret_cast<const unsigned char*>(dumpMessage(&out, pszText)) -
                                         g_abPacket) +
                    1;
        }
    }
    out.flush();
    closeFile(&hDemo);
    closeFile(&out.hFile);
    if (out.bFailed) {
        // What was written stays at the dump path unless an older dump is there: that one is
        // kept as it was.
        if (!placeIfAbsent(g_szDumpPath, g_szTempPath))
            removeFile(g_szTempPath);
        showMessage(kWarning, kTitle, "Unable to write output file.\n\nFullPath: %s", g_szDumpPath);
        return VD_FILE_ERROR;
    }
    if (!replaceWith(g_szDumpPath, g_szTempPath)) {
        removeFile(g_szTempPath);
        showMessage(kWarning, kTitle, "Unable to create output file.\n\nFullPath: %s", g_szDumpPath);
        return VD_FILE_ERROR;
    }
    if (bEndOfFile)
        showMessage(kInformation, "FINE...", "Letti: %ld", static_cast<long>(frame.dwLastRead));
    return VD_OK;
}

} // extern "C"
