/* SPDX-License-Identifier: MIT */
/*
 * Loads the Vandrel library by file name from this program's folder at run time, binds the
 * six exports by name, and for each demo given walks it, dumps it and writes what it saw:
 *
 *   vandrel_dll_load_test OUTPUT FOLDER NAME...
 *
 * FOLDER ends with a path separator. In OUTPUT, FOLDER is written as "<folder>", so that the
 * same demos give the same bytes on every system.
 */
#include "Vandrel.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

/* Exercises the library as a program that has no link-time tie to it would: it loads the library,
   binds the exports, installs a message handler, then walks and dumps the named demos in turn.
   Results, records, messages and dump contents go to one text file in call order; nothing is
   compared here. The output stream and the folder are globals because the handler gets no context
   argument. Both must be set before the handler can be called. Setup failures return 2, while
   results of the library calls are just written down. */
static FILE* out;
/* Borrowed from argv, and the text that putMasked looks for. */
static const char* folder;

/* Writes text with every occurrence of the folder written as "<folder>". */
static void putMasked(const char* text)
{
    /* An empty folder would match at any position and advance by 0, looping forever; the test of n
       below prevents that. With the folder "/t/", the text "/t/a.dem" comes out as
       "<folder>a.dem". */
    size_t n = strlen(folder);
    while (*text) {
        if (n && strncmp(text, folder, n) == 0) {
            fputs("<folder>", out);
            text += n;
        } else {
            fputc(*text++, out);
        }
    }
}

static int VD_API onMessage(const char* text, const char* title, unsigned int type)
{
    fprintf(out, "message 0x%02x \"%s\": \"", type, title);
    putMasked(text);
    fputs("\"\n", out);
    return 1;
}

/* The path of this program's folder, with its closing separator, in buf. */
static int programFolder(char* buf, size_t size)
{
#if defined(_WIN32)
    DWORD n = GetModuleFileNameA(NULL, buf, (DWORD)size);
    /* On a path that does not fit, the call fills the buffer and returns its size, so n >= size
       counts as failure. */
    if (n == 0 || n >= size)
        return 0;
#else
    /* readlink adds no closing zero; one byte is held back for it and written below. */
    ssize_t n = readlink("/proc/self/exe", buf, size - 1);
    if (n <= 0)
        return 0;
    buf[n] = '\0';
#endif
    char* sep = strrchr(buf, '/');
#if defined(_WIN32)
    char* back = strrchr(buf, '\\');
    if (!sep || (back && back > sep))
        sep = back;
#endif
    if (!sep)
        return 0;
    /* Cutting after the separator lets the caller append a file name directly: "/opt/t/prog"
       becomes "/opt/t/". */
    sep[1] = '\0';
    return 1;
}

/* Returns null for a missing export after naming it on stderr. The caller binds all six before it
   gives up, so one run reports every missing name. */
static void* bind(void* library, const char* name)
{
#if defined(_WIN32)
    void* f = NULL;
    FARPROC proc = GetProcAddress((HMODULE)library, name);
    memcpy(&f, &proc, sizeof f);
#else
    void* f = dlsym(library, name);
#endif
    if (!f)
        fprintf(stderr, "export %s not found\n", name);
    return f;
}

static void putRecord(const PackInfo* r)
{
    fprintf(out, "  guid=\"%s\" package=\"%s\" flags=%d size=%d generation=%d file=\"%s\" tickrate=%d level=\"%s\"\n",
            r->szGuid, r->szPackage, (int)r->nFlags, (int)r->nFileSize, (int)r->nGeneration, r->szFileName,
            (int)r->nTickRate, r->szLevel);
}

static void putFile(const char* path)
{
    /* Binary mode copies the dump's line ends unchanged. A dump that cannot be opened is noted in
       the output and is not an error of this program. */
    FILE* f = fopen(path, "rb");
    if (!f) {
        fputs("  (no dump file)\n", out);
        return;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        fwrite(buf, 1, n, out);
    fclose(f);
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fputs("usage: vandrel_dll_load_test OUTPUT FOLDER NAME...\n", stderr);
        return 2;
    }
    /* Binary mode keeps "\n" a single byte on Windows too, which the same-bytes promise needs. */
    out = fopen(argv[1], "wb");
    if (!out) {
        fprintf(stderr, "cannot create %s\n", argv[1]);
        return 2;
    }
    folder = argv[2];

    char path[4096];
    /* The 32 bytes held back are for the library name appended below; "libVandrel.so" takes 14
       with its zero. */
    if (!programFolder(path, sizeof path - 32)) {
        fputs("cannot find the program's folder\n", stderr);
        return 2;
    }
#if defined(_WIN32)
    strcat(path, "Vandrel.dll");
    void* library = (void*)LoadLibraryA(path);
#else
    strcat(path, "libVandrel.so");
    /* The full path keeps the loader from searching its usual places for another copy. RTLD_NOW
       makes unresolved functions fail here instead of at their first call. */
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
    if (!library) {
        fprintf(stderr, "cannot load %s\n", path);
        return 2;
    }
    /* A function pointer taken from the object pointer the loader gives, byte for byte. */
#define BIND(var, name)                                                                                                \
    do {                                                                                                               \
        void* p = bind(library, name);                                                                                 \
        memcpy(&(var), &p, sizeof(var));                                                                               \
    } while (0)
    PFN_FindFirstPack findFirst;
    PFN_FindNextPack findNext;
    PFN_FindClosePack findClose;
    PFN_Vd_DecodeSinglePacket decode;
    PFN_Vd_GetFileInfo getFileInfo;
    PFN_Vd_SetMessageHandler setHandler;
    BIND(findFirst, "FindFirstPack");
    BIND(findNext, "FindNextPack");
    BIND(findClose, "FindClosePack");
    BIND(decode, "Vd_DecodeSinglePacket");
    BIND(getFileInfo, "Vd_GetFileInfo");
    BIND(setHandler, "Vd_SetMessageHandler");
    if (!findFirst || !findNext || !findClose || !decode || !getFileInfo || !setHandler)
        return 2;
    setHandler(onMessage);

    unsigned char region[] = {0x41, 0x42, 0x80};
    int32_t decoded = decode(region, 3, -1);
    fprintf(out, "decode 41 42 80: %d -> %02x %02x %02x\n", (int)decoded, region[0], region[1], region[2]);

    for (int i = 3; i < argc; ++i) {
        const char* name = argv[i];
        char guid[VD_GUID_CHARS + 1], package[VD_TEXT_CHARS + 1], file[VD_TEXT_CHARS + 1], level[VD_TEXT_CHARS + 1];
        /* The record points at this function's buffers. They start as empty strings, so fields
           that are not filled still print. */
        PackInfo r = {guid, package, 0, 0, 0, file, 0, level};
        guid[0] = package[0] = file[0] = level[0] = '\0';
        fprintf(out, "walk %s\n", name);
        int32_t result = findFirst(name, folder, &r);
        for (int calls = 0;; ++calls) {
            fprintf(out, " result %d\n", (int)result);
            if (result == 1 || result == 0)
                putRecord(&r);
            /* The count stops a walk that keeps returning 1. The result that ends the walk has
               been printed by then, with its record if it was 0. */
            if (result != 1 || calls > 10000)
                break;
            result = findNext(&r);
        }
        fprintf(out, " close %d\n", (int)findClose());

        /* The dump runs while the arguments are evaluated, so messages it raises appear in the
           output before this line. */
        fprintf(out, "dump %s: %d\n", name, (int)getFileInfo(name, folder));
        char dump[4096];
        /* The dump is named by appending to the whole demo name: "duel.dem" gives
           "duel.dempacks.txt". */
        snprintf(dump, sizeof dump, "%s%spacks.txt", folder, name);
        putFile(dump);
    }
    fclose(out);
    return 0;
}
