/*
 * Vandrel: reads the control messages at the start of a UT2003/UT2004 demo file.
 *
 * Plain C interface. Every export uses VD_API as its calling convention and is exported
 * under its plain name. Text is zero-terminated 8-bit ANSI.
 *
 * The library keeps its state in process-wide variables and allocates nothing: one walk
 * runs at a time, from one thread. Results are small integers: 1 a record was filled,
 * 0 end or refusal, -2 a file cannot be opened or created, -3 end of file.
 *
 * Failures are reported through the message handler (see Vd_SetMessageHandler) with the
 * title "UTVandrel" (the end-of-file note of the dump uses "FINE...").
 */
#ifndef VANDREL_H
#define VANDREL_H

#include <stdint.h>

#if defined(_WIN32)
#define VD_API __stdcall
#else
#define VD_API
#endif

#if defined(VANDREL_BUILDING)
#if defined(_WIN32)
#define VD_EXPORT /* names and visibility come from Vandrel.def */
#else
#define VD_EXPORT __attribute__((visibility("default")))
#endif
#else
#define VD_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Buffer sizes the caller provides, in characters, without the terminating zero. */
#define VD_GUID_CHARS 64
#define VD_TEXT_CHARS 255

/* Longest full path (folder + file name) that FindFirstPack accepts, in characters. */
#define VD_MAX_PATH_CHARS 259
/* Longest demo path that Vd_GetFileInfo accepts: its dump path adds "packs.txt". */
#define VD_MAX_DUMP_DEMO_PATH_CHARS 250

/* Message-box style bits passed to the message handler (OK button). */
#define VD_MB_ICONWARNING 0x30u
#define VD_MB_ICONINFORMATION 0x40u

/*
 * One package record. The caller owns the record and every buffer it points to; the
 * library only writes through it. A null text pointer is skipped.
 *
 *   szGuid      GUID text; buffer of VD_GUID_CHARS + 1 characters
 *   szPackage   package name; buffer of VD_TEXT_CHARS + 1 characters
 *   nFlags      package flags
 *   nFileSize   package file size in bytes
 *   nGeneration package generation
 *   szFileName  package file name; buffer of VD_TEXT_CHARS + 1 characters
 *   nTickRate   the demo's tick rate (kept across calls until a message carries one)
 *   szLevel     the demo's level; buffer of VD_TEXT_CHARS + 1 characters (kept likewise)
 *
 * Longer values are cut to the buffer size and always zero-terminated.
 */
typedef struct PackInfo {
    char *szGuid;
    char *szPackage;
    int32_t nFlags;
    int32_t nFileSize;
    int32_t nGeneration;
    char *szFileName;
    int32_t nTickRate;
    char *szLevel;
} PackInfo;

/*
 * Opens the demo folder + fileName (folder must end with a path separator; nothing is put
 * between them) and returns the result of a first FindNextPack.
 *   1  a record was filled
 *   0  no record: the walk is over, or the file is not a demo this library reads
 *      (the first packet's header bytes are wrong: warning "Specified file doesn't seem
 *      an UT2003 Demo.")
 *  -2  the file cannot be opened, or its full path has more than VD_MAX_PATH_CHARS
 *      characters (warning "Unable to open specified file.\n\nFullPath: %s"); the
 *      record is untouched
 *  -3  the file ended inside a frame (information "Read: %ld")
 * A walk still open is closed first. Call FindClosePack after every result.
 */
VD_EXPORT int32_t VD_API FindFirstPack(const char *fileName, const char *folder, PackInfo *record);

/*
 * Fills the record from the next control message. The first six fields are cleared
 * first; nTickRate and szLevel keep what they hold unless the message carries them.
 *   1  a record was filled: call again
 *   0  the walk is over: the welcome message was read (its level and tick rate are in
 *      the record), or a packet or message was refused
 *  -3  the file ended inside a frame (information "Read: %ld")
 * After any result other than 1, and when no walk is open, further calls return 0 and
 * leave the record untouched.
 */
VD_EXPORT int32_t VD_API FindNextPack(PackInfo *record);

/* Ends the walk and closes the file; touches no record. Returns 1. */
VD_EXPORT int32_t VD_API FindClosePack(void);

/*
 * Realigns the bits of a region in place.
 *   buffer  first byte of the region
 *   length  bytes in the region, at least 1
 *   shift   1 to 23: the shift to apply; 0 or less: chosen from the region's last byte
 *           (0x80, 0x40, 0x20, 0x10, 0x08 or 0x04 give 9 to 14), and that byte becomes the
 *           remembered terminator
 * Returns 0 when the region was rewritten; -2 for a length of 0 or less, a null buffer, a
 * shift above 23, or a last byte that is not an accepted terminator. On -2 nothing is
 * touched.
 */
VD_EXPORT int32_t VD_API Vd_DecodeSinglePacket(unsigned char *buffer, int32_t length, int32_t shift);

/*
 * Decodes every frame of the demo folder + fileName and writes the words of its
 * messages, one per line ("\r\n"), each message followed by a line of 50 hyphens, to the
 * demo's path with "packs.txt" appended (replaced if present).
 * Returns 0 when the dump was written (whatever ended it; the end of the file shows the
 * information "Letti: %ld" titled "FINE..."), -2 when the demo cannot be opened or its
 * path has more than VD_MAX_DUMP_DEMO_PATH_CHARS characters ("Unable to open specified
 * file.\n\nFullPath: %s") or the dump cannot be created ("Unable to create output
 * file.\n\nFullPath: %s").
 */
VD_EXPORT int32_t VD_API Vd_GetFileInfo(const char *fileName, const char *folder);

/*
 * Receives the library's messages: text, title and message-box style bits
 * (VD_MB_ICONWARNING or VD_MB_ICONINFORMATION, OK button). The result is ignored.
 */
typedef int(VD_API *VdMessageHandler)(const char *text, const char *title, unsigned int type);

/*
 * Installs the handler for every later message; a null handler restores the default:
 * a message box without an owner on Windows, one line on standard error elsewhere.
 */
VD_EXPORT void VD_API Vd_SetMessageHandler(VdMessageHandler handler);

/* Function-pointer types for binding the exports by name. */
typedef int32_t(VD_API *PFN_FindFirstPack)(const char *, const char *, PackInfo *);
typedef int32_t(VD_API *PFN_FindNextPack)(PackInfo *);
typedef int32_t(VD_API *PFN_FindClosePack)(void);
typedef int32_t(VD_API *PFN_Vd_DecodeSinglePacket)(unsigned char *, int32_t, int32_t);
typedef int32_t(VD_API *PFN_Vd_GetFileInfo)(const char *, const char *);
typedef void(VD_API *PFN_Vd_SetMessageHandler)(VdMessageHandler);

#ifdef __cplusplus
}
#endif

#endif /* VANDREL_H */
