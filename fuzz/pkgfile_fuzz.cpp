// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the package reader: any bytes give a package whose every index
// lies in its tables, or an error that names the file; never a read past
// the bytes (AddressSanitizer watches), a crash or a hang.
#include "pkgfile/Package.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "pkgfile_fuzz: %s\n", what);
        std::abort();
    }
}

void checkPackage(std::string_view bytes, pkg::Parts parts)
{
    std::string error;
    const std::optional<pkg::Package> p = pkg::parsePackage(bytes, "fuzz.u", &error, parts);
    if (!p) {
        check(error.rfind("fuzz.u: ", 0) == 0 && error.size() > 8, "an error that does not name the file");
        return;
    }
    check(p->guid.empty() || p->guid.size() == 32, "a GUID that is not 32 digits");
    if (parts == pkg::Parts::Header)
        return;
    check(p->names.size() == std::size_t(p->nameCount), "a name table of another length");
    check(p->imports.size() == std::size_t(p->importCount), "an import table of another length");
    std::size_t nameBytes = 0;
    for (const std::string& n : p->names)
        nameBytes += n.size();
    // UTF-16 names grow by at most half again as UTF-8.
    check(nameBytes <= bytes.size() * 2, "names longer than the file");
    for (const pkg::Import& im : p->imports) {
        for (std::int32_t i : {im.classPackage, im.className, im.objectName})
            check(i >= 0 && std::size_t(i) < p->names.size(), "an import names a name outside the table");
        check(im.outer >= -p->importCount && im.outer <= p->exportCount, "an outer outside the tables");
    }
    for (const std::string& used : p->usedPackages())
        check(!used.empty(), "an empty package name used");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkPackage(bytes, pkg::Parts::Tables);
    checkPackage(bytes, pkg::Parts::Header);
    if (const std::optional<pkg::CompactIndex> c = pkg::decodeCompactIndex(bytes))
        check(c->length >= 1 && c->length <= 5 && c->length <= size, "a compact index of a wrong length");
    return 0;
}
