// A property holding a text.
#pragma once

#include <string>
#include <utility>

#include "IProperty.h"

namespace quillon {

// Tagged kStringProperty; GetValue returns a reference that stays valid only while this property
// lives, so callers must not hold its c_str past that.
class CStringProperty : public IProperty {
public:
    CStringProperty(std::string key, std::string value) : m_key(std::move(key)), m_value(std::move(value)) {}
    int GetType() const override { return kStringProperty; }
    std::string GetKey() const override { return m_key; }
    const std::string& GetValue() const { return m_value; }

private:
    std::string m_key;
    std::string m_value;
};

}  // namespace quillon
