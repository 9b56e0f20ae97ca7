// One environment variable set (or removed) for the life of the object and
// restored to what it was when the object goes.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace sorv::testing {

class EnvVar {
public:
    // `value` nothing removes the variable.
    EnvVar(std::string name, const std::optional<std::string>& value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
        set(value);
    }
    EnvVar(std::string name, const char* value)
        : EnvVar(std::move(name), value ? std::optional<std::string>(value) : std::nullopt)
    {
    }
    ~EnvVar() { set(old_); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

    // The value it had before.
    const std::optional<std::string>& previous() const { return old_; }

private:
    void set(const std::optional<std::string>& value) const
    {
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

    std::string name_;
    std::optional<std::string> old_;
};

} // namespace sorv::testing
