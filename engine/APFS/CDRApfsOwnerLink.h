// A link from an APFS object to the object that owns it. It holds a
// reference until the owner takes the object over; from then on it only
// borrows, since two objects that hold each other would never be freed (the
// device holds its containers, a container its space manager, a space
// manager its checkpoint reader). An owner that goes away first clears it.
#pragma once

#include "Common/CDRRefPtr.h"

namespace NORV {

template <class T>
class CDRApfsOwnerLink {
public:
    void Hold(T* object)
    {
        m_held = CDRRefPtr<T>::Share(object);
        m_object = object;
    }
    // The owner now holds this side: keep the pointer, give the reference back.
    void Borrow() { m_held.Reset(); }
    void Forget()
    {
        m_held.Reset();
        m_object = nullptr;
    }
    T* Get() const { return m_object; }
    // One reference for the caller, or null.
    T* Share() const { return CDRRefPtr<T>::Share(m_object).Detach(); }

private:
    CDRRefPtr<T> m_held;
    T* m_object = nullptr;
};

}  // namespace NORV
