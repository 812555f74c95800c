// The exported client functions.
#include <new>

#include "CXloClient.h"
#include "xlo.h"
#include "xloMonitor.h"

namespace {

// Clients deliver through the sender program beside the main executable.
__attribute__((constructor)) void InstallSenderAtLoad()
{
    xlo::CXloClient::SetSenderFactory(&xlo::xloMonitor::StartBesideExecutable);
}

}  // namespace

extern "C" {

int xloCreate(__xloHandle** client)
{
    if (client == nullptr) return -1;
    __xloHandle* made = xloCreate2();
    if (made == nullptr) return -4;
    *client = made;
    return 0;
}

__xloHandle* xloCreate2(void)
{
    try {
        return new __xloHandle();
    } catch (...) {
        return nullptr;
    }
}

void xloFree(__xloHandle* client) { delete client; }

}  // extern "C"
