// SPDX-License-Identifier: GPL-3.0-or-later
// Registry access for the game's installation entries.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <string>
#include <variant>

namespace sorv {

using HKEY = plat::RegKey;
inline constexpr HKEY HKEY_LOCAL_MACHINE = plat::HKEY_LOCAL_MACHINE_ROOT;
inline constexpr std::uint32_t REG_SZ = plat::REG_TYPE_SZ;
inline constexpr std::uint32_t REG_DWORD = plat::REG_TYPE_DWORD;
inline constexpr std::uint32_t kRegAccess = 0x3F;
inline constexpr const char* kInstalledAppsKey = "SOFTWARE\\Unreal Technology\\Installed Apps\\";

// Empty, a text (REG_SZ) or a 32-bit integer (REG_DWORD).
using RegValue = std::variant<std::monostate, std::string, std::int32_t>;

long regWriteValue(HKEY key, const std::string& name, std::uint32_t type, const RegValue& value);
long regReadValue(HKEY key, const std::string& name, RegValue& value);
void regCreateKey(const std::string& path, HKEY root);
// Returns the status of the write (callers that need not know ignore it).
long regWriteKeyValue(HKEY root, const std::string& path, const std::string& name, const RegValue& value,
                      std::uint32_t type);
RegValue regReadKeyValue(HKEY root, const std::string& path, const std::string& name);

// The text of a value: the string, the integer in decimal, or "".
std::string regValueText(const RegValue& v);

} // namespace sorv
