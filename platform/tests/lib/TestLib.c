/* SPDX-License-Identifier: GPL-3.0-or-later */
/* Exports for the shared-library loader tests. */
#if defined(_WIN32)
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

EXPORT int PlatformTestAdd(int a, int b)
{
    return a + b;
}
