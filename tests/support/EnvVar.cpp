// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/EnvVar.h"

#include <cstdlib>
#include <stdexcept>

namespace sorv::testing {

namespace {

// The constructor and the destructor of EnvVar both go through here, so an empty optional means
// removal in either: restoring a variable that was not set before unsets it again.
void setEnv(const std::string& name, const std::optional<std::string>& value)
{
#if defined(_WIN32)
    const int failed = _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    const int failed = value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
#endif
    if (failed)
        throw std::runtime_error("cannot set the environment variable " + name);
}

} // namespace

std::optional<std::string> envValue(const std::string& name)
{
    if (const char* value = std::getenv(name.c_str()))
        return std::string(value);
    return std::nullopt;
}

// old_ is read in the initializer list, before the body overwrites the variable. It is read
// through name_, which is declared first and so already holds the moved argument.
EnvVar::EnvVar(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(envValue(name_))
{
    setEnv(name_, value);
}

EnvVar::~EnvVar()
{
    try {
        setEnv(name_, old_);
    } catch (const std::exception&) {
        // A destructor does not throw; the next test sets what it needs.
    }
}

} // namespace sorv::testing
