// Holder of one open descriptor of a device; it closes the descriptor when
// its last reference ends, so a reader that holds it never reads a closed or
// reused descriptor.
#pragma once

#include "Common/CDRReference.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

class CDRRealFileHandle : public IDRRealFileHandle, public CDRReference {
public:
    explicit CDRRealFileHandle(long long descriptor) : m_llHandle(descriptor) {}
    ~CDRRealFileHandle() override;

    // "IDRReferenceInterface", "IDRUnknownInterface" and "IDRRealFileHandleInterface".
    void* GetInterface(const char* name) override;
    long long GetHandle() override { return m_llHandle; }
    blockio::ReadResult ReadAt(void* buffer, size_t length, uint64_t offset) override;
    blockio::ReadResult ReadPastCaches(void* buffer, size_t length, uint64_t offset) override;

private:
    long long m_llHandle;  // descriptor 0 is a descriptor like any other; -1 is none
};

}  // namespace NORV
