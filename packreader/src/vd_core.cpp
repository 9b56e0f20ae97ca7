// SPDX-License-Identifier: MIT
// Frame reader, bit realignment and the message handler.
#include "vd_internal.h"

#include "Vandrel.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

// The decoder also has an AVX2 form, used where the processor has it (VD_NO_AVX2 leaves it
// out).
#if VD_SIMD && (defined(__GNUC__) || defined(__clang__)) && !defined(VD_NO_AVX2)
#define VD_AVX2 1
#include <immintrin.h>
#else
#define VD_AVX2 0
#endif

namespace vandrel::detail {

const char kTitle[] = "UTVandrel";

namespace {

unsigned g_bRememberedTerminator = 0;

int VD_API defaultMessageHandler(const char* szText, const char* szTitle, unsigned int uType)
{
#if defined(_WIN32)
    return MessageBoxA(nullptr, szText, szTitle, uType);
#else
    (void)uType;
    // One line: "title: text", each run of line feeds turned into one blank.
    static char szLine[1200];
    int32_t i = 0;
    const int32_t dwRoom = static_cast<int32_t>(sizeof(szLine)) - 1;
    for (const char* p = szTitle; *p && i < dwRoom; ++p)
        szLine[i++] = *p;
    for (const char* p = ": "; *p && i < dwRoom; ++p)
        szLine[i++] = *p;
    for (const char* p = szText; *p && i < dwRoom; ++p) {
        if (*p == '\n' || *p == '\r') {
            if (i > 0 && szLine[i - 1] != ' ')
                szLine[i++] = ' ';
        } else {
            szLine[i++] = *p;
        }
    }
    szLine[i++] = '\n';
    ssize_t n = ::write(2, szLine, static_cast<size_t>(i));
    (void)n;
    return 1;
#endif
}

VdMessageHandler g_pfnMessageHandler = defaultMessageHandler;

} // namespace

unsigned rememberedTerminator()
{
    return g_bRememberedTerminator;
}

namespace {

// Byte by byte: the carry c takes (b * 2^shift + c) >> 8 and the byte becomes its low 8 bits.
// With a shift of at most 23 the carry stays below 2^shift, so every value fits in 31 bits.
void realignBytes(unsigned char* pbOut, const unsigned char* pbIn, int32_t dwLength, int32_t nShift, uint32_t c)
{
    for (int32_t i = 0; i < dwLength; ++i) {
        c = ((static_cast<uint32_t>(pbIn[i]) << nShift) + c) >> 8;
        pbOut[i] = static_cast<unsigned char>(c);
    }
}

uint64_t load64(const unsigned char* pb)
{
    uint64_t w;
    std::memcpy(&w, pb, sizeof(w));
    return w;
}

#if VD_AVX2

// Whether the processor and the system run AVX2 code, settled when the library loads.
bool hasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool g_bAvx2 = hasAvx2();

// The rewrite of 32-byte blocks, for a shift of 9 to 23 (k = shift - 8): each 64-bit lane
// takes the top bits of the lane before. Returns the bytes done; *pvLast gets the last 16
// input bytes of the last block (zero when there was none).
__attribute__((target("avx2"))) int32_t realignBlocksAvx2(unsigned char* pbOut, const unsigned char* pbIn,
                                                          int32_t dwLength, unsigned k, __m128i* pvLast)
{
    const __m128i vLeft = _mm_cvtsi32_si128(static_cast<int>(k));
    const __m128i vRight = _mm_cvtsi32_si128(static_cast<int>(64 - k));
    __m256i vPrev = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 32 <= dwLength; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pbIn + i));
        // Lanes before each lane: the last lane of the block before, then lanes 0 to 2.
        const __m256i vBefore = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(vPrev, v, 0x21), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pbOut + i),
                            _mm256_or_si256(_mm256_sll_epi64(v, vLeft), _mm256_srl_epi64(vBefore, vRight)));
        vPrev = v;
    }
    *pvLast = _mm256_extracti128_si256(vPrev, 1);
    return i;
}

#endif

} // namespace

void realign(unsigned char* pbOut, const unsigned char* pbIn, int32_t dwLength, int32_t nShift)
{
    // For a shift of 9 to 23 the bytes read as one little-endian integer are multiplied by
    // 2^(shift - 8): eight bytes at a time, each word taking the top bits of the word before.
    // Shifts of 8 and below carry nothing between bytes and stay byte by byte.
    if constexpr (std::endian::native == std::endian::little) {
        if (nShift > 8) {
            const unsigned k = static_cast<unsigned>(nShift - 8);
            // A region of 16 bytes or more ends with one word store that may overlap the words
            // before it: its input, the last 16 bytes, is read before any output is written.
            uint64_t wTailBefore = 0, wTail = 0;
            if (dwLength >= 16) {
                wTailBefore = load64(pbIn + dwLength - 16);
                wTail = load64(pbIn + dwLength - 8);
            }
            uint64_t wPrev = 0;
            int32_t i = 0;
#if VD_SIMD
            // Sixteen bytes at a time: each 64-bit lane takes the top bits of the lane before.
            const __m128i vLeft = _mm_cvtsi32_si128(static_cast<int>(k));
            const __m128i vRight = _mm_cvtsi32_si128(static_cast<int>(64 - k));
            __m128i vPrev = _mm_setzero_si128();
#if VD_AVX2
            if (g_bAvx2 && dwLength >= 32)
                i = realignBlocksAvx2(pbOut, pbIn, dwLength, k, &vPrev);
#endif
            for (; i + 16 <= dwLength; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pbIn + i));
                // Lanes before each lane: the last lane of the block before, then lane 0.
                const __m128i vBefore = _mm_castpd_si128(
                    _mm_shuffle_pd(_mm_castsi128_pd(vPrev), _mm_castsi128_pd(v), 1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pbOut + i),
                                 _mm_or_si128(_mm_sll_epi64(v, vLeft), _mm_srl_epi64(vBefore, vRight)));
                vPrev = v;
            }
            // The words below go on from the block's last lane (the input may be rewritten
            // already, so it is not read again).
            alignas(16) uint64_t awPrev[2];
            _mm_store_si128(reinterpret_cast<__m128i*>(awPrev), vPrev);
            wPrev = awPrev[1];
#endif
            for (; i + 8 <= dwLength; i += 8) {
                const uint64_t w = load64(pbIn + i);
                const uint64_t wOut = (w << k) | (wPrev >> (64 - k));
                std::memcpy(pbOut + i, &wOut, sizeof(wOut));
                wPrev = w;
            }
            if (dwLength >= 16) {
                if (i < dwLength) {
                    const uint64_t wOut = (wTail << k) | (wTailBefore >> (64 - k));
                    std::memcpy(pbOut + dwLength - 8, &wOut, sizeof(wOut));
                }
                return;
            }
            // The carry after byte i - 1: the top 8 + k bits of the bytes before i.
            realignBytes(pbOut + i, pbIn + i, dwLength - i, nShift, static_cast<uint32_t>(wPrev >> (56 - k)));
            return;
        }
    }
    realignBytes(pbOut, pbIn, dwLength, nShift, 0);
}

int32_t decodeRegion(unsigned char* pbRegion, int32_t dwLength, int32_t nShift)
{
    return decodeRegionTo(pbRegion, pbRegion, dwLength, nShift);
}

int32_t decodeRegionTo(unsigned char* pbOut, const unsigned char* pbRegion, int32_t dwLength, int32_t nShift)
{
    if (pbRegion == nullptr || dwLength <= 0 || nShift > 23)
        return VD_REFUSED;
    bool bChosen = false;
    unsigned char bTerminator = 0;
    if (nShift <= 0) {
        bTerminator = pbRegion[dwLength - 1];
        switch (bTerminator) {
        case 0x80: nShift = 9; break;
        case 0x40: nShift = 10; break;
        case 0x20: nShift = 11; break;
        case 0x10: nShift = 12; break;
        case 0x08: nShift = 13; break;
        case 0x04: nShift = 14; break;
        default: return VD_REFUSED;
        }
        bChosen = true;
    }
    realign(pbOut, pbRegion, dwLength, nShift);
    if (bChosen)
        g_bRememberedTerminator = bTerminator;
    return VD_OK;
}

namespace {

// One read of up to dwCount bytes through the source.
int32_t sourceRead(FrameSource* pSource, unsigned char* pbOut, int32_t dwCount)
{
    if (pSource->pbBuffer == nullptr)
        return readBytes(pSource->hFile, pbOut, dwCount);
    int32_t dwDone = 0;
    while (dwDone < dwCount) {
        if (pSource->dwPos == pSource->dwFill) {
            pSource->dwPos = 0;
            pSource->dwFill = readSome(pSource->hFile, pSource->pbBuffer, pSource->dwCapacity);
            if (pSource->dwFill == 0)
                break;
        }
        int32_t dwTake = pSource->dwFill - pSource->dwPos;
        if (dwTake > dwCount - dwDone)
            dwTake = dwCount - dwDone;
        std::memcpy(pbOut + dwDone, pSource->pbBuffer + pSource->dwPos, static_cast<size_t>(dwTake));
        pSource->dwPos += dwTake;
        dwDone += dwTake;
    }
    return dwDone;
}

} // namespace

FrameStatus readFrame(FrameSource* pSource, unsigned char* pbPacket, Frame* pFrame)
{
    // The three leading values are read as three 4-byte reads would deliver them.
    unsigned char abHead[12];
    int32_t dwGot = sourceRead(pSource, abHead, 12);
    if (dwGot < 12) {
        pFrame->dwLastRead = dwGot % 4;
        return FrameStatus::EndOfFile;
    }
    uint32_t dwLength = static_cast<uint32_t>(abHead[8]) | (static_cast<uint32_t>(abHead[9]) << 8) |
                        (static_cast<uint32_t>(abHead[10]) << 16) | (static_cast<uint32_t>(abHead[11]) << 24);
    if (dwLength > static_cast<uint32_t>(kMaxPacket))
        return FrameStatus::TooLong;
    pFrame->dwPacketSize = static_cast<int32_t>(dwLength);
    pFrame->bFullSize = dwLength == static_cast<uint32_t>(kMaxPacket);
    dwGot = dwLength ? sourceRead(pSource, pbPacket, static_cast<int32_t>(dwLength)) : 0;
    pbPacket[dwGot] = 0;
    if (dwGot < static_cast<int32_t>(dwLength)) {
        pFrame->dwLastRead = dwGot;
        return FrameStatus::EndOfFile;
    }
    pbPacket[dwLength] = 0;
    return FrameStatus::Ok;
}

FrameStatus readFrameView(FrameSource* pSource, unsigned char* pbPacket, Frame* pFrame, const unsigned char** ppbPacket)
{
    if (pSource->pbBuffer != nullptr && pSource->dwFill - pSource->dwPos >= 12) {
        const unsigned char* pbHead = pSource->pbBuffer + pSource->dwPos;
        const uint32_t dwLength = static_cast<uint32_t>(pbHead[8]) | (static_cast<uint32_t>(pbHead[9]) << 8) |
                                  (static_cast<uint32_t>(pbHead[10]) << 16) | (static_cast<uint32_t>(pbHead[11]) << 24);
        if (dwLength <= static_cast<uint32_t>(kMaxPacket) &&
            static_cast<uint32_t>(pSource->dwFill - pSource->dwPos - 12) >= dwLength) {
            pSource->dwPos += 12 + static_cast<int32_t>(dwLength);
            pFrame->dwPacketSize = static_cast<int32_t>(dwLength);
            pFrame->bFullSize = dwLength == static_cast<uint32_t>(kMaxPacket);
            *ppbPacket = pbHead + 12;
            return FrameStatus::Ok;
        }
    }
    *ppbPacket = pbPacket;
    return readFrame(pSource, pbPacket, pFrame);
}

void showMessage(unsigned uType, const char* szTitle, const char* szFormat, ...)
{
    static char szText[1024];
    va_list args;
    va_start(args, szFormat);
    std::vsnprintf(szText, sizeof(szText), szFormat, args);
    va_end(args);
    g_pfnMessageHandler(szText, szTitle, uType);
}

int32_t textLength(const char* sz)
{
    if (sz == nullptr)
        return 0;
    const char* p = sz;
    while (*p)
        ++p;
    return static_cast<int32_t>(p - sz);
}

bool joinPath(char* szOut, const char* szFolder, const char* szFileName, int32_t dwMaxChars)
{
    int32_t dwFolder = textLength(szFolder);
    int32_t dwFile = textLength(szFileName);
    szOut[0] = 0;
    if (dwFolder > dwMaxChars || dwFile > dwMaxChars - dwFolder)
        return false;
    if (dwFolder)
        std::memcpy(szOut, szFolder, static_cast<size_t>(dwFolder));
    if (dwFile)
        std::memcpy(szOut + dwFolder, szFileName, static_cast<size_t>(dwFile));
    szOut[dwFolder + dwFile] = 0;
    return true;
}

} // namespace vandrel::detail

using namespace vandrel::detail;

extern "C" {

VD_EXPORT int32_t VD_API Vd_DecodeSinglePacket(unsigned char* buffer, int32_t length, int32_t shift)
{
    return decodeRegion(buffer, length, shift);
}

VD_EXPORT void VD_API Vd_SetMessageHandler(VdMessageHandler handler)
{
    g_pfnMessageHandler = handler ? handler : defaultMessageHandler;
}

} // extern "C"
