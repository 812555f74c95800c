// A result object: a type code and an owned payload, reference counted.
#pragma once

#include <atomic>
#include <cassert>
#include <memory>
#include <new>

#include "IKVQData.h"

template <class T>
class CKVQData : public IKVQData {
public:
    CKVQData(int type, std::unique_ptr<T> payload) : m_type(type), m_payload(std::move(payload)) {}

    int GetDataType() override { return m_type; }
    void* GetDataInterface() override { return m_payload.get(); }
    int AddRef() override { return ++m_refs; }
    void Release() override
    {
        int before = m_refs--;
        assert(before > 0 && "released a result that has no reference");
        if (before == 1) delete this;
    }
    // Same type, copied payload, one reference; null when allocation fails.
    CKVQData* Clone() const
    {
        std::unique_ptr<T> copy(new (std::nothrow) T(*m_payload));
        return copy ? new (std::nothrow) CKVQData(m_type, std::move(copy)) : nullptr;
    }

private:
    ~CKVQData() override = default;

    std::atomic<int> m_refs{1};
    int m_type;
    std::unique_ptr<T> m_payload;
};
