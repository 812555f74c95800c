// The sender program "Xlo": started by the telemetry library beside the
// main executable as Xlo -n <mailbox> -s <bytes> -p <library's pid>.
#include <sys/prctl.h>

#include <cstdlib>

#include "CSenderProgram.h"
#include "SenderProgram.h"
#include "skiff/INetworkAccess.h"

namespace {

// Tests run as a plain user hand the program the authority that signed
// their local server.
constexpr char kCaFileVariable[] = "TOLVAREC_SENDER_CA_FILE";

}  // namespace

int main(int argc, char** argv)
{
    try {
        std::optional<xlo::tagSenderOptions> options = xlo::CSenderProgram::ParseOptions(argc, argv);
        if (!options) return 2;
        // Started through its descriptor, the program would otherwise be
        // listed under the descriptor's number.
        prctl(PR_SET_NAME, xlo::kSenderProgramName);
        const std::string caFile =
            xlo::CSenderProgram::ChooseCaFile(std::getenv(kCaFileVariable), xlo::CSenderProgram::RunsAsAdministrator());
        SetNetworkAccessCaFile(caFile.c_str());
        INetworkAccess* access = CreateNetworkAccess();
        if (access == nullptr) return 1;
        const int status = xlo::CSenderProgram(*access).Run(*options);
        access->Release();
        return status;
    } catch (...) {
        return 1;
    }
}
