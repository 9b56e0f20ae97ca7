// SPDX-License-Identifier: GPL-3.0-or-later
// Downloads each address through the Win32 backend's httpGet (WinHTTP) and
// prints one line per address: the outcome's number, the status and the
// body's length. The test http_probe_test.py runs it under Wine against a
// server on 127.0.0.1.
#include "platform/Http.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        plat::HttpRequest r;
        r.url = argv[i];
        r.connectTimeoutSeconds = 2;
        r.readTimeoutSeconds = 2;
        r.maxBytes = 150000;
        std::size_t bytes = 0;
        const plat::HttpResponse resp = plat::httpGet(r, [&](const char*, std::size_t n) {
            bytes += n;
            return true;
        });
        std::printf("%d %d %zu\n", int(resp.outcome), resp.status, bytes);
    }
    return 0;
}
