// Cuts a FUSE connection once the test process that serves or stops it ends
// without letting it go (an abort, a kill, a timeout). A read of a loop
// device over the mount still in flight then keeps the process from ending,
// and holds the device and every later open of it for good: its thread
// waits in the kernel for an answer that only the ended process could give,
// and the connection lives as long as that thread holds its descriptor.
#pragma once

#include <sys/types.h>

#include <string>

class CFuseConnectionGuard {
public:
    // Guards the connection of the FUSE file system mounted at `mountPoint`;
    // guards nothing when the connection cannot be named or cut here.
    explicit CFuseConnectionGuard(const std::string& mountPoint);
    // Stops guarding and leaves the connection as it is.
    ~CFuseConnectionGuard();
    CFuseConnectionGuard(const CFuseConnectionGuard&) = delete;
    CFuseConnectionGuard& operator=(const CFuseConnectionGuard&) = delete;

    bool Guarding() const { return m_guard > 0; }

private:
    pid_t m_guard = -1;
};
