// Root of every engine interface: other interfaces of the same object are
// looked up by name, and named parameters are read and written through it.
#pragma once

#include <initializer_list>

#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "DataRecoveryCommon/IDRReference.h"

namespace NORV {

class IDRUnknown {
public:
    // The named interface of the same object, or null. The pointer is
    // borrowed: the count does not change.
    virtual void* GetInterface(const char* name) = 0;
    // No engine object keeps named parameters: both record the name as not
    // found and answer 0.
    virtual int WriteParameter(const char* name, const void* data, int size);
    virtual void* ReadParameter(const char* name, int* size);

protected:
    virtual ~IDRUnknown() = default;
};

// One name an object answers and the base pointer it answers with. A null
// pointer answers null without recording an error.
struct tagDRInterfaceEntry {
    const char* name;
    void* pointer;
};

// The body of every GetInterface: "IDRReferenceInterface" gives `reference`,
// "IDRUnknownInterface" gives `main`, then the object's own names in order.
// A null name records 10021003 "Bad pointer", an unknown one 10021008
// "get interface name=\"...\" not found"; both answer null. Never throws.
void* FindInterface(const char* name, IDRReference* reference, IDRUnknown* main,
                    std::initializer_list<tagDRInterfaceEntry> own = {}) noexcept;

}  // namespace NORV
