// A configuration over a fake machine, so tests see known super properties
// and never read this machine.
#pragma once

#include "CMidSources.h"
#include "CSystemInfo.h"
#include "FakeHostInfo.h"
#include "xloConfig.h"

struct CConfigFixture {
    CConfigFixture()
    {
        host.ethernet = hostinfo::MacAddress{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
        host.version = hostinfo::SystemVersion{6, 1, 0};
        host.hardwareProfile = "  Processor Name: CPU\n  Total Number of Cores: 4\n  Memory: 2048 MB\n";
        host.displayProfile = "  Chipset Model: GPU\n";
    }

    CFakeHostInfo host;
    xlo::CSystemInfo system{host};
    xlo::CMidSources midSources{host};
};

// Built after the fixture's host is filled in.
struct CTestConfig : CConfigFixture {
    xlo::xloConfig config{system, midSources, "tolvarec"};
};
