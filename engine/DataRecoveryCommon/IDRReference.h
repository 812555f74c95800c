// The counting side of every engine object: the count starts at 1 and the
// object destroys itself when Release takes it to 0.
#pragma once

namespace NORV {

class IDRReference {
public:
    // Each returns the count after the call.
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // A snapshot; another thread may change the count right after.
    virtual int GetCount() = 0;
    // Destroys the object at once whatever its count; no one else may hold it.
    virtual void Free() = 0;
    virtual ~IDRReference() = default;
};

}  // namespace NORV
