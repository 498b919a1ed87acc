// Sets (or, with nullptr, unsets) an environment variable for a scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace lumenface {

class TScopedEnv {
public:
    TScopedEnv(const char* name, const char* value) : Name(name) {
        if (const char* old = std::getenv(name)) Old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~TScopedEnv() {
        if (Old) setenv(Name, Old->c_str(), 1);
        else unsetenv(Name);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* Name;
    std::optional<std::string> Old;
};

}  // namespace lumenface
