// A network-access object that only counts its releases.
#pragma once

#include <atomic>

#include "skiff/INetworkAccess.h"

// Each request method returns null or does nothing, so a task using it never gets a reply; Release
// adds one to the caller's counter and then deletes the object.
class CFakeNetworkAccess final : public INetworkAccess {
public:
    explicit CFakeNetworkAccess(std::atomic<int>& released) : m_released(released) {}
    char* PostToHost(const char*, int, const char*, int, int*, int, int) override { return nullptr; }
    void AddFormField(const char*, const char*) override {}
    void SetJsonBody(const char*) override {}
    void ResetRequest() override {}
    char* BuildFormPost(const char*, const char*, const char*, int*, const char*) override { return nullptr; }
    char* BuildJsonPost(const char*, const char*, const char*, int*, const char*) override { return nullptr; }
    void FreeBuffer(char*) override {}
    void Release() override
    {
        ++m_released;
        delete this;
    }
    char* SendRequest(const tagNetConnInfo*, const char*, int, int*, int) override { return nullptr; }
    char* Get(const tagNetConnInfo*, const char*, int*, const char*, int) override { return nullptr; }

private:
    // The private destructor leaves Release as the only way to free it, so instances must be made
    // with new.
    ~CFakeNetworkAccess() = default;
    // Held by reference, so the counter must outlive the object.
    std::atomic<int>& m_released;
};
