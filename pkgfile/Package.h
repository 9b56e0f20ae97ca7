// SPDX-License-Identifier: GPL-3.0-or-later
// The package files of the games (.u .ut2 .unr .utx .uax .umx .usx .ukx):
// the header, the name table and the import table. Every count, offset,
// index and string length is checked against the file before it is used,
// so a damaged or lying file gives an error that names the file and what
// is wrong, never a read past its end. The file is read through one fixed
// buffer; nothing is allocated per byte read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pkg {

inline constexpr std::uint32_t kTag = 0x9E2A83C1;
// From this file version on the GUID follows the table offsets; before it
// the GUID is the last entry of the heritage table.
inline constexpr std::uint16_t kGuidInHeaderVersion = 68;
// From this file version on a name is a length-counted string.
inline constexpr std::uint16_t kCountedNamesVersion = 64;

// One entry of the import table: name indices, and `outer`, an object
// reference (negative: import -v-1, 0: none, positive: export v-1).
struct Import {
    std::int32_t classPackage = 0;
    std::int32_t className = 0;
    std::int32_t outer = 0;
    std::int32_t objectName = 0;
};

struct Package {
    std::uint16_t fileVersion = 0;
    std::uint16_t licenseeVersion = 0;
    std::uint32_t flags = 0;
    std::int32_t nameCount = 0, nameOffset = 0;
    std::int32_t exportCount = 0, exportOffset = 0;
    std::int32_t importCount = 0, importOffset = 0;
    std::int32_t heritageCount = 0, heritageOffset = 0; // before version 68
    std::int32_t generationCount = 0;                   // from version 68 on
    // The package's GUID as 32 upper-case hex digits; "" when it names none
    // (an empty heritage table).
    std::string guid;
    std::vector<std::string> names;
    std::vector<Import> imports;

    // The name at a checked index (every index in `imports` is one).
    const std::string& name(std::int32_t index) const { return names[std::size_t(index)]; }
    // The packages it uses: the object names of the imports whose outer is
    // 0, in import order, each once (names compared without letter case).
    std::vector<std::string> usedPackages() const;
};

// How much of the file is read.
enum class Parts {
    Header, // the header and the GUID: the tables are not read
    Tables, // the header, the GUID, the name and the import tables
};

// Reads the package file at `path` (settings' form or native). Nothing
// when it cannot be read or is damaged; `error` then holds the file's path,
// ": " and what is wrong.
std::optional<Package> readPackage(const std::string& path, std::string* error = nullptr, Parts parts = Parts::Tables);

// The same over bytes in memory; `fileName` names them in the error.
std::optional<Package> parsePackage(std::string_view bytes, const std::string& fileName, std::string* error = nullptr,
                                    Parts parts = Parts::Tables);

// The GUID of the package file at `path` (32 upper-case hex digits).
// Nothing when the file cannot be read, is no package or is damaged where
// the GUID lies, or names no GUID; `error` then says why, naming the file.
std::optional<std::string> readPackageGuid(const std::string& path, std::string* error = nullptr);

// The text form of 16 GUID bytes (four little-endian DWORDs, each as
// %08X); "" when `bytes` is shorter.
std::string guidText(std::string_view bytes);

// Decodes a compact index at the start of `bytes`: the value and the bytes
// it took; nothing when `bytes` ends inside it.
struct CompactIndex {
    std::int32_t value = 0;
    std::size_t length = 0;
};
std::optional<CompactIndex> decodeCompactIndex(std::string_view bytes);

} // namespace pkg
