// SPDX-License-Identifier: MIT
// Internal parts of Vandrel shared by the enumeration and the dump. Not exported.
#ifndef VANDREL_INTERNAL_H
#define VANDREL_INTERNAL_H

#include <bit>
#include <cstdint>
#include <cstring>

// Block-wide scans and the decoder use SSE2 where the target has it (VD_NO_SIMD turns them
// off: the portable word-wide code runs instead).
#if !defined(VD_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define VD_SIMD 1
#include <emmintrin.h>
#else
#define VD_SIMD 0
#endif

namespace vandrel::detail {

// Largest packet, and the size of a packet buffer: the packet and one zero byte after it.
constexpr int32_t kMaxPacket = 512;
constexpr int32_t kPacketBuffer = kMaxPacket + 1;
// Bytes after a packet buffer that a block-wide scan may read past the zero byte.
constexpr int32_t kScanSlack = 32;
// Path buffer: 259 characters and the terminating zero.
constexpr int32_t kPathBuffer = 260;

// ---- files (the only part that talks to the operating system) ----

struct FileHandle {
    intptr_t value = -1;
    bool valid() const { return value != -1; }
};

// Opens an existing ordinary file for reading, shared with other readers.
bool openForReading(const char* szPath, FileHandle* phFile);
// Creates or replaces a file for writing, not shared.
bool createForWriting(const char* szPath, FileHandle* phFile);
// Reads up to dwCount bytes; returns how many were delivered (fewer only at end of file
// or on a read error).
int32_t readBytes(FileHandle hFile, void* pBuffer, int32_t dwCount);
// One read of up to dwCount bytes; returns how many were delivered (0 at end of file or on a
// read error).
int32_t readSome(FileHandle hFile, void* pBuffer, int32_t dwCount);
// Writes all bytes; false on failure.
bool writeBytes(FileHandle hFile, const void* pBuffer, int32_t dwCount);
void closeFile(FileHandle* phFile);

// A new file for writing beside szTarget (in its folder, under a short name of its own,
// created exclusively); its path goes to szTemp (kPathBuffer bytes). False when none can be
// created.
bool createTemporaryBeside(const char* szTarget, char* szTemp, FileHandle* phFile);
// Whether szPath is absent, or an ordinary file that may be replaced.
bool replaceable(const char* szPath);
// Puts the closed file szTemp in the place of szTarget, replacing it atomically: szTarget
// holds either its old content or the new one at every moment. False on failure (szTemp is
// then still there).
bool replaceWith(const char* szTarget, const char* szTemp);
// Moves szTemp to szTarget only when no szTarget exists. False otherwise.
bool placeIfAbsent(const char* szTarget, const char* szTemp);
void removeFile(const char* szPath);

// ---- frames ----

// Reads from a file, directly or through a caller-owned fixed buffer.
struct FrameSource {
    FileHandle hFile;
    unsigned char* pbBuffer = nullptr; // null: every read goes to the file
    int32_t dwCapacity = 0;
    int32_t dwPos = 0;
    int32_t dwFill = 0;
};

enum class FrameStatus { Ok, EndOfFile, TooLong };

struct Frame {
    int32_t dwPacketSize = 0;
    bool bFullSize = false;
    int32_t dwLastRead = 0; // bytes the last read delivered (meaningful at end of file)
};

// Reads one frame into pbPacket (kPacketBuffer bytes) and puts a zero after the packet.
FrameStatus readFrame(FrameSource* pSource, unsigned char* pbPacket, Frame* pFrame);

// Reads one frame. When the frame lies whole in the source's buffer, *ppbPacket points at
// its packet there and nothing is copied; otherwise the packet is read into pbPacket as by
// readFrame and *ppbPacket points at pbPacket.
FrameStatus readFrameView(FrameSource* pSource, unsigned char* pbPacket, Frame* pFrame,
                          const unsigned char** ppbPacket);

// ---- decoder ----

int32_t decodeRegion(unsigned char* pbRegion, int32_t dwLength, int32_t nShift);
// The same, reading the region at pbRegion and writing the result to pbOut (the same
// region or one that does not overlap it); on refusal nothing is written.
int32_t decodeRegionTo(unsigned char* pbOut, const unsigned char* pbRegion, int32_t dwLength, int32_t nShift);
// The rewrite alone, shift 1 to 23, from pbIn to pbOut (the same region or one that does not
// overlap it).
void realign(unsigned char* pbOut, const unsigned char* pbIn, int32_t dwLength, int32_t nShift);
// The terminator byte of the last region decoded with a chosen shift (0 at load).
unsigned rememberedTerminator();

// ---- messages ----

constexpr unsigned kWarning = 0x30u;
constexpr unsigned kInformation = 0x40u;
extern const char kTitle[]; // "UTVandrel"

void showMessage(unsigned uType, const char* szTitle, const char* szFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// ---- small text helpers ----

// The first space or zero byte from p on, and in *pdwEquals the offset of the first "=" at
// offset 3 or later before it (-1 when there is none). Reads whole blocks: up to 15 bytes
// past that byte must be readable (packet buffers keep kScanSlack bytes after their zero).
inline const char* scanToken(const char* p, int32_t* pdwEquals)
{
    const char* const pStart = p;
    int32_t dwEquals = -1;
#if VD_SIMD
    const __m128i vSpace = _mm_set1_epi8(' ');
    const __m128i vEquals = _mm_set1_epi8('=');
    const __m128i vZero = _mm_setzero_si128();
    for (uint32_t nSkip = 0x7u;; p += 16, nSkip = 0) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const uint32_t nEnd = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, vSpace), _mm_cmpeq_epi8(v, vZero))));
        uint32_t nEq = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vEquals))) & ~nSkip;
        if (nEnd)
            nEq &= (nEnd & (0u - nEnd)) - 1; // only before the end
        if (dwEquals < 0 && nEq)
            dwEquals = static_cast<int32_t>(p - pStart) + std::countr_zero(nEq);
        if (nEnd) {
            *pdwEquals = dwEquals;
            return p + std::countr_zero(nEnd);
        }
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHighs = 0x8080808080808080ull;
        constexpr uint64_t kSpaces = 0x2020202020202020ull;
        for (;; p += 8) {
            uint64_t w;
            std::memcpy(&w, p, sizeof(w));
            // The lowest flagged byte of each test is exact, so the lowest of both is too.
            const uint64_t s = w ^ kSpaces;
            const uint64_t m = ((w - kOnes) & ~w & kHighs) | ((s - kOnes) & ~s & kHighs);
            if (m) {
                p += std::countr_zero(m) >> 3;
                break;
            }
        }
    } else {
        while (*p && *p != ' ')
            ++p;
    }
    for (const char* q = pStart + 3; q < p; ++q) {
        if (*q == '=') {
            dwEquals = static_cast<int32_t>(q - pStart);
            break;
        }
    }
    *pdwEquals = dwEquals;
    return p;
#endif
}

inline char* scanToken(char* p, int32_t* pdwEquals)
{
    return const_cast<char*>(scanToken(static_cast<const char*>(p), pdwEquals));
}

// Length of a text, or 0 for a null pointer.
int32_t textLength(const char* sz);

// Joins szFolder and szFileName into szOut (kPathBuffer bytes) when the result has at most
// dwMaxChars characters; false otherwise (szOut then holds an empty text).
bool joinPath(char* szOut, const char* szFolder, const char* szFileName, int32_t dwMaxChars);

} // namespace vandrel::detail

#endif
