// A property holding a flag.
#pragma once

#include <string>
#include <utility>

#include "IProperty.h"

namespace quillon {

// Tagged kBoolProperty, so a reader that switches on GetType can static_cast to this class and
// read the flag through GetValue.
class CBoolProperty : public IProperty {
public:
    CBoolProperty(std::string key, bool value) : m_key(std::move(key)), m_value(value) {}
    int GetType() const override { return kBoolProperty; }
    std::string GetKey() const override { return m_key; }
    bool GetValue() const { return m_value; }

private:
    std::string m_key;
    bool m_value;
};

}  // namespace quillon
