// One typed property of an analytics event.
#pragma once

#include <string>

namespace quillon {

enum ePropertyType { kIntProperty = 0, kFloatProperty = 1, kBoolProperty = 2, kStringProperty = 3, kListProperty = 4 };

class IProperty {
public:
    virtual ~IProperty() = default;
    virtual int GetType() const = 0;
    virtual std::string GetKey() const = 0;
};

}  // namespace quillon
