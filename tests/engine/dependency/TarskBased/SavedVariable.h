// Restores an environment variable when a test ends.
#pragma once

#include <stdlib.h>

#include <string>

// Notes at construction whether the variable was set and its value, and on destruction puts that
// state back, unsetting the variable if it was unset before.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : m_name(name)
    {
        const char* value = getenv(name);
        m_wasSet = value != nullptr;
        if (value) m_value = value;
    }
    ~SavedVariable()
    {
        if (m_wasSet) {
            setenv(m_name.c_str(), m_value.c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

private:
    std::string m_name;
    bool m_wasSet;
    std::string m_value;
};
