// The one holder of reference-counted engine objects: it gives its reference
// back with Release() when it goes out of scope, so no code pairs AddRef and
// Release by hand.
//
//   CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice(path, 0));
//   CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Share(borrowed);
//   return device.Detach();   // a factory hands its reference to the caller
//
// The counting side is found by a run-time cast to IDRReference; an object
// without one is held without counting.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "DataRecoveryCommon/IDRReference.h"

namespace NORV {

template <class T>
class CDRRefPtr {
    static_assert(std::is_polymorphic<T>::value, "engine objects are found by a run-time cast");

public:
    CDRRefPtr() noexcept = default;
    CDRRefPtr(std::nullptr_t) noexcept {}

    // Takes over the one reference the caller owns, such as a factory's result.
    static CDRRefPtr Adopt(T* object) noexcept { return CDRRefPtr(object, CounterOf(object)); }

    // Adds a reference of its own to an object the caller only borrows.
    static CDRRefPtr Share(T* object) noexcept
    {
        CDRRefPtr held(object, CounterOf(object));
        if (held.m_counter) held.m_counter->AddRef();
        return held;
    }

    CDRRefPtr(const CDRRefPtr& other) noexcept : m_object(other.m_object), m_counter(other.m_counter)
    {
        if (m_counter) m_counter->AddRef();
    }
    CDRRefPtr(CDRRefPtr&& other) noexcept : m_object(other.m_object), m_counter(other.m_counter)
    {
        other.m_object = nullptr;
        other.m_counter = nullptr;
    }
    // From a holder of a derived type (CDRRefPtr<CDRDevice> to CDRRefPtr<IDRDevice>).
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    CDRRefPtr(const CDRRefPtr<U>& other) noexcept : m_object(other.m_object), m_counter(other.m_counter)
    {
        if (m_counter) m_counter->AddRef();
    }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    CDRRefPtr(CDRRefPtr<U>&& other) noexcept : m_object(other.m_object), m_counter(other.m_counter)
    {
        other.Forget();
    }

    CDRRefPtr& operator=(CDRRefPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        std::swap(m_counter, other.m_counter);
        return *this;
    }

    ~CDRRefPtr() { Reset(); }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    // Hands the reference to the caller, who releases it; the holder is empty.
    T* Detach() noexcept
    {
        T* object = m_object;
        Forget();
        return object;
    }

    // Gives the reference back and empties the holder.
    void Reset() noexcept
    {
        IDRReference* counter = m_counter;
        Forget();
        if (counter) counter->Release();
    }

private:
    template <class U>
    friend class CDRRefPtr;

    CDRRefPtr(T* object, IDRReference* counter) noexcept : m_object(object), m_counter(counter) {}

    void Forget() noexcept
    {
        m_object = nullptr;
        m_counter = nullptr;
    }

    static IDRReference* CounterOf(T* object) noexcept
    {
        if (!object) return nullptr;
        if constexpr (std::is_base_of<IDRReference, T>::value) {
            return object;
        } else {
            return dynamic_cast<IDRReference*>(object);
        }
    }

    T* m_object = nullptr;
    IDRReference* m_counter = nullptr;
};

}  // namespace NORV
