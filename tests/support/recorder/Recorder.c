/* SPDX-License-Identifier: GPL-3.0-or-later */
/* A stand-in program for the tests on Windows: it writes its arguments, one
 * a line, to the file named in "<its own path>.record", all at once (through
 * a temporary file and a rename). */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    char self[MAX_PATH + 8];
    DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 2;
    strcat(self, ".record");
    FILE* f = fopen(self, "rb");
    if (!f)
        return 3;
    char record[4 * MAX_PATH];
    size_t len = fread(record, 1, sizeof record - 5, f);
    fclose(f);
    while (len > 0 && (record[len - 1] == '\n' || record[len - 1] == '\r'))
        --len;
    record[len] = '\0';

    char temp[4 * MAX_PATH + 8];
    strcpy(temp, record);
    strcat(temp, ".tmp");
    FILE* out = fopen(temp, "wb");
    if (!out)
        return 4;
    for (int i = 1; i < argc; ++i)
        fprintf(out, "%s\n", argv[i]);
    fclose(out);
    return MoveFileExA(temp, record, MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
