/*
 * Exports the extension-activation entry point, which does nothing and returns 0.
 */
#include "installsystemextension2/DRInstallSystemExtension.h"

extern "C" __attribute__((visibility("default"))) int StartInstallExtension(void*) { return 0; }
