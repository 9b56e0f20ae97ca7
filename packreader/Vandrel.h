/* SPDX-License-Identifier: MIT */
/*
 * Vandrel: reads the control messages at the start of a UT2003/UT2004 demo file.
 *
 * Plain C interface. Every export uses VD_API as its calling convention and is exported
 * under its plain name. Text is zero-terminated 8-bit ANSI.
 *
 * The library keeps its state in process-wide variables and allocates nothing: one walk
 * runs at a time, from one thread. Results are small integers, named by the VD_ constants
 * below; the comment after each prototype states which ones it returns.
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

/*
 * Results. The values are part of the interface and never change; some share a value
 * because each export returns only a few of them.
 */
#define VD_RECORD 1         /* FindFirstPack, FindNextPack: a record was filled */
#define VD_CLOSED 1         /* FindClosePack: the walk is closed */
#define VD_WALK_END 0       /* FindFirstPack, FindNextPack: no record, the walk is over */
#define VD_OK 0             /* Vd_GetFileInfo: dump written; Vd_DecodeSinglePacket: done */
#define VD_FILE_ERROR (-2)  /* a file cannot be opened, created or written */
#define VD_REFUSED (-2)     /* Vd_DecodeSinglePacket: the region was not accepted */
#define VD_END_OF_FILE (-3) /* the file ended inside a frame */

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
    char* szGuid;
    char* szPackage;
    int32_t nFlags;
    int32_t nFileSize;
    int32_t nGeneration;
    char* szFileName;
    int32_t nTickRate;
    char* szLevel;
} PackInfo;

VD_EXPORT int32_t VD_API FindFirstPack(const char* fileName, const char* folder, PackInfo* record);
/*
 * Opens the demo folder + fileName (folder must end with a path separator; nothing is put
 * between them) and returns the result of a first FindNextPack. A walk still open is closed
 * first. Call FindClosePack after every result.
 *
 * Returns VD_RECORD if a record was filled; VD_WALK_END if there is no record: the walk is
 * over, or the file is not a demo this library reads (the first packet's header bytes are
 * wrong: warning "Specified file doesn't seem an UT2003 Demo."); VD_FILE_ERROR if the file
 * cannot be opened, is not an ordinary file (a folder, a FIFO or a device), or its full path
 * has more than VD_MAX_PATH_CHARS characters (warning "Unable to open specified
 * file.\n\nFullPath: %s"; the record is untouched); VD_END_OF_FILE if the file ended inside
 * a frame (information "Read: %ld").
 */

VD_EXPORT int32_t VD_API FindNextPack(PackInfo* record);
/*
 * Fills the record from the next control message. The first six fields are cleared
 * first; nTickRate and szLevel keep what they hold unless the message carries them. The
 * tokens of a message are read into the record before its length is used, so a message
 * whose length cannot be followed still leaves its values in the record.
 *
 * Returns VD_RECORD if a record was filled (call again); VD_WALK_END if the walk is over:
 * the welcome message was read (its level and tick rate are in the record), or a packet or
 * message was refused; VD_END_OF_FILE if the file ended inside a frame (information
 * "Read: %ld"). After any result other than VD_RECORD, and when no walk is open, further
 * calls return VD_WALK_END and leave the record untouched.
 */

VD_EXPORT int32_t VD_API FindClosePack(void);
/*
 * Ends the walk and closes the file; touches no record. Returns VD_CLOSED.
 */

VD_EXPORT int32_t VD_API Vd_DecodeSinglePacket(unsigned char* buffer, int32_t length, int32_t shift);
/*
 * Realigns the bits of a region in place.
 *   buffer  first byte of the region
 *   length  bytes in the region, at least 1
 *   shift   1 to 23: the shift to apply; 0 or less: chosen from the region's last byte
 *           (0x80, 0x40, 0x20, 0x10, 0x08 or 0x04 give 9 to 14), and that byte becomes the
 *           remembered terminator
 *
 * Returns VD_OK if the region was rewritten; VD_REFUSED for a length of 0 or less, a null
 * buffer, a shift above 23, or a last byte that is not an accepted terminator. On
 * VD_REFUSED nothing is touched.
 */

VD_EXPORT int32_t VD_API Vd_GetFileInfo(const char* fileName, const char* folder);
/*
 * Decodes every frame of the demo folder + fileName and writes the words of its
 * messages, one per line ("\r\n"), each message followed by a line of 50 hyphens, to the
 * demo's path with "packs.txt" appended (replaced if present). No header bytes are checked:
 * each packet is decoded whole, and its messages follow each other from offset 7, each
 * after two bytes and up to its zero byte, until a zero byte or the packet's end. Two bytes
 * that end the packet give an empty message (its line of hyphens is still written); a
 * packet too short to hold offset 7 ends only its own walk.
 *
 * Returns VD_OK if the dump was written: the end of the file (information "Letti: %ld"
 * titled "FINE..."), a packet longer than 512 bytes or one the decoder refuses (an empty
 * packet too) ends it.
 * The dump is written to a new file in the same folder (named "~vd" and six letters or
 * digits) that takes the dump's place once it is complete, so the dump path holds either
 * the older dump or the whole new one.
 *
 * Returns VD_FILE_ERROR if the demo cannot be opened, is not an ordinary file, or its path
 * has more than VD_MAX_DUMP_DEMO_PATH_CHARS characters (warning "Unable to open specified
 * file.\n\nFullPath: %s"); if the dump cannot be created, names something other than an
 * ordinary file or an older dump that may not be written, or the new file cannot take its
 * place ("Unable to create output file.\n\nFullPath: %s"); or if writing the dump fails, for
 * instance on a full disk or at the file-size limit ("Unable to write output
 * file.\n\nFullPath: %s", and no end-of-file note): the dump then stops; what was written
 * before the failure becomes the dump when there was none, and an older dump is kept as it
 * was (the partial output is removed).
 */

typedef int(VD_API* VdMessageHandler)(const char* text, const char* title, unsigned int type);
/*
 * Receives the library's messages: text, title and message-box style bits
 * (VD_MB_ICONWARNING or VD_MB_ICONINFORMATION, OK button). The result is ignored.
 */

VD_EXPORT void VD_API Vd_SetMessageHandler(VdMessageHandler handler);
/*
 * Installs the handler for every later message; a null handler restores the default:
 * a message box without an owner on Windows, one line on standard error elsewhere.
 * Returns nothing.
 */

/* Function-pointer types for binding the exports by name. */
typedef int32_t(VD_API* PFN_FindFirstPack)(const char*, const char*, PackInfo*);
typedef int32_t(VD_API* PFN_FindNextPack)(PackInfo*);
typedef int32_t(VD_API* PFN_FindClosePack)(void);
typedef int32_t(VD_API* PFN_Vd_DecodeSinglePacket)(unsigned char*, int32_t, int32_t);
typedef int32_t(VD_API* PFN_Vd_GetFileInfo)(const char*, const char*);
typedef void(VD_API* PFN_Vd_SetMessageHandler)(VdMessageHandler);

#ifdef __cplusplus
}
#endif

#endif /* VANDREL_H */
