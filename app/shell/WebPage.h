// Opening a web page of the application configuration in the user's browser.
#pragma once

#include "ShellExport.h"

// Receives the UTF-8 address; it adds the machine identifier itself.
using WebPageOpener = void (*)(const char* url);

// The opener MacTmpServerOpenUrl hands its address to; null restores the
// default: the platform's opener, with the machine identifier the log server
// tells (none while the telemetry library is not loaded).
void SetWebPageOpener(WebPageOpener opener);

// The wide address as UTF-8, handed to the opener unchanged: the opener adds
// "_mid=" once.
extern "C" SHELL_EXPORT void MacTmpServerOpenUrl(const wchar_t* url);
