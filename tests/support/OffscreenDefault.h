// Test programs that make a Qt application take the offscreen platform
// unless one is named (the virtual X server's tests name xcb), so that they
// list and run their cases on a machine without a display.
#pragma once

#include <QtGlobal>

inline void UseOffscreenUnlessNamed()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}
