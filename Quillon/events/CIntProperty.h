// A property holding a 32-bit signed integer.
#pragma once

#include <string>
#include <utility>

#include "IProperty.h"

namespace quillon {

// Tagged kIntProperty, so a reader that switches on GetType can static_cast to this class and read
// the integer through GetValue.
class CIntProperty : public IProperty {
public:
    CIntProperty(std::string key, int value) : m_key(std::move(key)), m_value(value) {}
    int GetType() const override { return kIntProperty; }
    std::string GetKey() const override { return m_key; }
    int GetValue() const { return m_value; }

private:
    std::string m_key;
    int m_value;
};

}  // namespace quillon
