// The main program: everything happens in RunApplication, once a root
// process has dropped what its caller's environment carried in.
#include <unistd.h>

#include <cstdio>

#include "Core/EndingSignalTaker.h"
#include "Core/RootEnvironment.h"
#include "RunApplication.h"

namespace {

// Exit code of a start the program does not take.
constexpr int kRefusedStart = 2;

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, so that every thread inherits the mask.
    BaseCore::TakeEndingSignals();
    // Root's rights lent to another user (a set-user-ID install) would let
    // that user name, through SUDO_UID, whom root acts for: only root itself
    // may start the program as root.
    if (geteuid() == 0 && getuid() != 0) {
        std::fputs("tolvarecmac: refused, started with root's rights by another user (set-user-ID)\n", stderr);
        return kRefusedStart;
    }
    BaseCore::RebuildRootEnvironment();
    return RunApplication(argc, argv);
}
