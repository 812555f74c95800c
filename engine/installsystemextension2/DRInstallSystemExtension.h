// Activation of the disk-access system extension. This platform needs none:
// no device is ever marked as needing it.
#pragma once

// The argument is not used; reports success (0) and does nothing.
extern "C" int StartInstallExtension(void* unused);
