// The program that builds the precompiled GoogleTest headers the test
// programs share; it has no cases of its own.
#include <gtest/gtest.h>
