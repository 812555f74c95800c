// Sets or clears environment variables for one test and restores them.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// Each name keeps the value it had before this object's first Set on it, and the destructor puts
// those values back whatever later Sets wrote.
class CScopedEnv {
public:
    CScopedEnv() = default;
    ~CScopedEnv()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

    // Null clears the variable.
    void Set(const std::string& name, const char* value)
    {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            // An unset variable is saved as nullopt, so the destructor unsets it again rather than
            // leaving it set to some text.
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};
