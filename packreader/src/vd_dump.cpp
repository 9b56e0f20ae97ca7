// The packet dump: Vd_GetFileInfo.
#include "vd_internal.h"

#include "Vandrel.h"

#include <cstring>

using namespace vandrel::detail;

namespace {

const char kDashes[] = "--------------------------------------------------\r\n";

// Output collected in a fixed buffer and written in large pieces.
struct DumpWriter {
    FileHandle hFile;
    unsigned char *pbBuffer;
    int32_t dwCapacity;
    int32_t dwFill = 0;
    bool bFailed = false;

    void flush()
    {
        if (dwFill && !bFailed && !writeBytes(hFile, pbBuffer, dwFill))
            bFailed = true;
        dwFill = 0;
    }
    void put(const char *pch, int32_t dwCount)
    {
        if (dwCount > dwCapacity - dwFill)
            flush();
        std::memcpy(pbBuffer + dwFill, pch, static_cast<size_t>(dwCount));
        dwFill += dwCount;
    }
};

unsigned char g_abPacket[kPacketBuffer];
char g_szMessage[kMaxPacket];
unsigned char g_abReadBuffer[64 * 1024];
unsigned char g_abWriteBuffer[64 * 1024];
char g_szDemoPath[kPathBuffer];
char g_szDumpPath[kPathBuffer];

// Writes the words of one message text (at most kMaxPacket - 1 characters), then the dashes.
void dumpMessage(DumpWriter *pOut, const char *pszText, int32_t dwLength)
{
    std::memcpy(g_szMessage, pszText, static_cast<size_t>(dwLength) + 1);
    char *p = g_szMessage;
    for (;;) {
        while (*p == ' ')
            *p++ = 0;
        if (*p == 0)
            break;
        char *pszWord = p;
        while (*p && *p != ' ')
            ++p;
        pOut->put(pszWord, static_cast<int32_t>(p - pszWord));
        pOut->put("\r\n", 2);
    }
    pOut->put(kDashes, static_cast<int32_t>(sizeof(kDashes) - 1));
}

}  // namespace

extern "C" {

VD_EXPORT int32_t VD_API Vd_GetFileInfo(const char *fileName, const char *folder)
{
    FileHandle hDemo;
    if (!joinPath(g_szDemoPath, folder, fileName, VD_MAX_DUMP_DEMO_PATH_CHARS) ||
        !openForReading(g_szDemoPath, &hDemo)) {
        showMessage(kWarning, kTitle, "Unable to open specified file.\n\nFullPath: %s%s",
                    folder ? folder : "", fileName ? fileName : "");
        return VD_FILE_ERROR;
    }
    joinPath(g_szDumpPath, g_szDemoPath, "packs.txt", kPathBuffer - 1);
    DumpWriter out{FileHandle{}, g_abWriteBuffer, static_cast<int32_t>(sizeof(g_abWriteBuffer))};
    if (!createForWriting(g_szDumpPath, &out.hFile)) {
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
        FrameStatus status = readFrame(&source, g_abPacket, &frame);
        if (status == FrameStatus::EndOfFile) {
            bEndOfFile = true;
            break;
        }
        if (status == FrameStatus::TooLong)
            break;
        const int32_t dwSize = frame.dwPacketSize;
        g_abPacket[dwSize] = 0;
        if (decodeRegion(g_abPacket, dwSize, -1) != VD_OK)
            break;
        // Each message: two bytes, then its text up to a zero byte. Two bytes that end the
        // packet leave an empty text (the zero after the packet); two bytes that would pass
        // that zero, or a packet too short to reach offset 7, end this packet's walk.
        int32_t dwPos = 7;
        while (dwPos < dwSize && g_abPacket[dwPos] != 0 && dwPos + 2 <= dwSize) {
            dwPos += 2;
            const char *pszText = reinterpret_cast<const char *>(g_abPacket + dwPos);
            int32_t dwLength = textLength(pszText);
            dumpMessage(&out, pszText, dwLength);
            dwPos += dwLength + 1;
        }
    }
    out.flush();
    closeFile(&hDemo);
    closeFile(&out.hFile);
    if (out.bFailed) {
        showMessage(kWarning, kTitle, "Unable to write output file.\n\nFullPath: %s", g_szDumpPath);
        return VD_FILE_ERROR;
    }
    if (bEndOfFile)
        showMessage(kInformation, "FINE...", "Letti: %ld", static_cast<long>(frame.dwLastRead));
    return VD_OK;
}

}  // extern "C"
