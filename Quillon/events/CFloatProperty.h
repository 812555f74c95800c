// A property holding a 32-bit float.
#pragma once

#include <string>
#include <utility>

#include "IProperty.h"

namespace quillon {

// Tagged kFloatProperty, so a reader that switches on GetType can static_cast to this class and
// read the float through GetValue.
class CFloatProperty : public IProperty {
public:
    CFloatProperty(std::string key, float value) : m_key(std::move(key)), m_value(value) {}
    int GetType() const override { return kFloatProperty; }
    std::string GetKey() const override { return m_key; }
    float GetValue() const { return m_value; }

private:
    std::string m_key;
    float m_value;
};

}  // namespace quillon
