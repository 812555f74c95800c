// The engine's wiring: the process-wide slots through which a part reaches
// another that it may not name (a lower layer reaching a higher one, or a
// part reaching its own replacement in tests) are filled here, and only here.
#pragma once

namespace NORV {

// Fills every slot with the engine's own part, once per process; later calls
// do nothing, so a slot a test has replaced stays replaced. The scan driver
// calls it before it makes its adapter; programs that drive the scanner or
// the device manager without the scan driver call it first.
void InstallEngine();

}  // namespace NORV
