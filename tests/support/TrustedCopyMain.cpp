// The main of test programs declared with BESIDE that need no application
// object: they run from a trusted copy when their build folder fails the walk
// from "/" (TrustedCopy.h).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TrustedCopy.h"

int main(int argc, char** argv)
{
    // GoogleTest takes its own flags out; the copy gets them all.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    if (const std::optional<int> copy = RunFromTrustedCopy(arguments, TOLVAREC_BESIDE_FILES)) return *copy;
    return RUN_ALL_TESTS();
}
