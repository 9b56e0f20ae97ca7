// SPDX-License-Identifier: GPL-3.0-or-later
// Writes package files from the package format's facts, for the tests, the
// benchmarks and the fuzz seeds: the header (tag 0x9E2A83C1, versions,
// flags, table counts and offsets, then the GUID and one generation from
// file version 68 on, the heritage table's count and offset before), the
// name table (length-counted strings from version 64 on, zero-terminated
// before, each with 32-bit flags) and the import table (class package,
// class name, outer, object name). All integers little-endian.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pkg::testing {

inline void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// A compact index: sign and 6 bits, then 7 bits a byte, the fifth byte whole.
inline void putIndex(std::string& out, std::int32_t value)
{
    std::uint64_t v = value < 0 ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value);
    unsigned char b0 = (value < 0 ? 0x80 : 0) | (v & 0x3F);
    v >>= 6;
    if (v)
        b0 |= 0x40;
    out += char(b0);
    for (int i = 1; v && i < 5; ++i) {
        if (i == 4) {
            out += char(v & 0xFF);
            break;
        }
        unsigned char b = v & 0x7F;
        v >>= 7;
        if (v)
            b |= 0x80;
        out += char(b);
    }
}

class PackageBuilder {
public:
    explicit PackageBuilder(std::uint16_t fileVersion = 128, std::uint32_t guidSeed = 0x1234)
        : version_(fileVersion), guidSeed_(guidSeed)
    {
    }

    // The index of a name, added when new.
    std::int32_t name(const std::string& n)
    {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == n)
                return std::int32_t(i);
        names_.push_back(n);
        return std::int32_t(names_.size() - 1);
    }

    // An import; returns its object reference (-index-1).
    std::int32_t import(const std::string& classPackage, const std::string& className, std::int32_t outer,
                        const std::string& objectName)
    {
        imports_.push_back({name(classPackage), name(className), outer, name(objectName)});
        return -std::int32_t(imports_.size());
    }

    // A package it uses (an import of class Core.Package with outer 0).
    std::int32_t uses(const std::string& package) { return import("Core", "Package", 0, package); }

    // An object inside a used package (`outer` its reference).
    std::int32_t object(std::int32_t outer, const std::string& className, const std::string& objectName)
    {
        return import("Engine", className, outer, objectName);
    }

    // The package's bytes; `padding` bytes of filler lie between the header
    // and the tables (as export data would).
    std::string bytes(std::size_t padding = 16) const
    {
        const bool guidInHeader = version_ >= 68;
        const std::uint32_t header = guidInHeader ? 36 + 16 + 4 + 8 : 44;
        std::string names;
        for (const std::string& n : names_) {
            if (version_ >= 64) {
                putIndex(names, std::int32_t(n.size() + 1));
                names += n;
                names += '\0';
            } else {
                names += n;
                names += '\0';
            }
            putU32(names, 0x00070010);
        }
        std::string imports;
        for (const Entry& e : imports_) {
            putIndex(imports, e.classPackage);
            putIndex(imports, e.className);
            putU32(imports, std::uint32_t(e.outer));
            putIndex(imports, e.objectName);
        }
        const std::uint32_t nameOffset = header + std::uint32_t(padding);
        const std::uint32_t importOffset = nameOffset + std::uint32_t(names.size());
        const std::uint32_t end = importOffset + std::uint32_t(imports.size());
        std::string out;
        putU32(out, 0x9E2A83C1);
        out += char(version_ & 0xFF);
        out += char(version_ >> 8);
        out += char(29);
        out += char(0);
        putU32(out, 0x00000001);
        putU32(out, std::uint32_t(names_.size()));
        putU32(out, nameOffset);
        putU32(out, 0);   // no exports
        putU32(out, end); // the export table's offset
        putU32(out, std::uint32_t(imports_.size()));
        putU32(out, importOffset);
        if (guidInHeader) {
            putGuid(out);
            putU32(out, 1); // one generation
            putU32(out, 0);
            putU32(out, std::uint32_t(names_.size()));
        } else {
            putU32(out, 1);   // one heritage entry
            putU32(out, end); // after the tables
        }
        out += std::string(padding, '\x5A');
        out += names;
        out += imports;
        if (!guidInHeader)
            putGuid(out);
        return out;
    }

    // The GUID text of the package.
    std::string guidText() const
    {
        char text[33];
        std::snprintf(text, sizeof text, "%08X%08X%08X%08X", unsigned(guidSeed_), unsigned(guidSeed_ + 1),
                      unsigned(guidSeed_ + 2), unsigned(guidSeed_ + 3));
        return text;
    }

    void write(const std::string& path, std::size_t padding = 16) const
    {
        std::ofstream f(path, std::ios::binary);
        const std::string b = bytes(padding);
        f.write(b.data(), std::streamsize(b.size()));
        if (!f)
            throw std::runtime_error("cannot write " + path);
    }

private:
    struct Entry {
        std::int32_t classPackage, className, outer, objectName;
    };
    void putGuid(std::string& out) const
    {
        for (std::uint32_t i = 0; i < 4; ++i)
            putU32(out, guidSeed_ + i);
    }

    std::uint16_t version_;
    std::uint32_t guidSeed_;
    std::vector<std::string> names_;
    std::vector<Entry> imports_;
};

// Header field offsets, for tests that damage a package.
inline constexpr std::size_t kNameCountAt = 12, kNameOffsetAt = 16, kExportCountAt = 20, kExportOffsetAt = 24,
                             kImportCountAt = 28, kImportOffsetAt = 32;

inline void setU32(std::string& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

} // namespace pkg::testing
