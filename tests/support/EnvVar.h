// SPDX-License-Identifier: GPL-3.0-or-later
// One environment variable set (or removed) for the life of the object and
// restored to what it was when the object goes. Part of the low-level test
// support (sorvane_testbase). On Windows a variable cannot hold an empty
// value: setting "" removes it there.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace sorv::testing {

class EnvVar {
public:
    // `value` nothing (or a null pointer) removes the variable.
    EnvVar(std::string name, const std::optional<std::string>& value);
    EnvVar(std::string name, const char* value)
        : EnvVar(std::move(name), value ? std::optional<std::string>(value) : std::nullopt)
    {
    }
    ~EnvVar();
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

    // The value it had before.
    const std::optional<std::string>& previous() const { return old_; }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The variable's value; nothing when it is not set.
std::optional<std::string> envValue(const std::string& name);

} // namespace sorv::testing
