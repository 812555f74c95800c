// The input as text the telemetry library decodes: Base64 and URL escapes,
// PEM key texts (as given, and a one-line key from the settings wrapped
// first), hardware profiles line by line, a command line and a kernel
// release.
#include <sstream>
#include <string>
#include <vector>

#include "Base64.h"
#include "CommandLine.h"
#include "PemKey.h"
#include "ProfileLines.h"
#include "RsaBlocks.h"
#include "UrlCodec.h"
#include "hostinfo/HostInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const long length = static_cast<long>(size);
    xlo::Base64Decode(text.data(), length);
    xlo::UrlDecode(text.data(), length);

    xlo::RsaDecrypt(text, "x", 1);
    xlo::RsaEncrypt(text, "x", 1);
    xlo::RsaDecrypt(xlo::PemWrap(text, xlo::ePemKeyKind::Private), "x", 1);
    xlo::RsaEncrypt(xlo::PemWrap(text, xlo::ePemKeyKind::Public), "x", 1);

    xlo::ReadHardwareProfile(text);
    xlo::ReadDisplayChipset(text);
    std::istringstream lines(text);
    std::string line, key, value;
    while (std::getline(lines, line)) xlo::SplitProfileLine(line, key, value);

    std::vector<std::string> args;
    xlo::SplitCommandLine(text, args);
    hostinfo::ParseKernelRelease(text);
    return 0;
}
