// Functions the main program exports for the code it loads.
#pragma once

#define SHELL_EXPORT __attribute__((visibility("default")))
