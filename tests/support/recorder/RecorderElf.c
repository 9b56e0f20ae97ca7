/* SPDX-License-Identifier: GPL-3.0-or-later */
/* A compiled stand-in program for the tests on Linux, an ELF program as the
 * native ports ship: it writes its working folder, then the value of
 * WINEPREFIX ("-" when unset), then its arguments, one a line, to the file
 * named in "<its own path>.record", all at once (through a temporary file
 * and a rename). */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    char self[PATH_MAX + 8];
    ssize_t n = readlink("/proc/self/exe", self, PATH_MAX);
    if (n <= 0)
        return 2;
    self[n] = '\0';
    strcat(self, ".record");
    FILE* f = fopen(self, "rb");
    if (!f)
        return 3;
    char record[4 * PATH_MAX];
    size_t len = fread(record, 1, sizeof record - 5, f);
    fclose(f);
    while (len > 0 && (record[len - 1] == '\n' || record[len - 1] == '\r'))
        --len;
    record[len] = '\0';

    char temp[4 * PATH_MAX + 8];
    strcpy(temp, record);
    strcat(temp, ".tmp");
    FILE* out = fopen(temp, "wb");
    if (!out)
        return 4;
    char cwd[PATH_MAX];
    fprintf(out, "%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    const char* prefix = getenv("WINEPREFIX");
    fprintf(out, "%s\n", prefix ? prefix : "-");
    for (int i = 1; i < argc; ++i)
        fprintf(out, "%s\n", argv[i]);
    fclose(out);
    return rename(temp, record) == 0 ? 0 : 5;
}
