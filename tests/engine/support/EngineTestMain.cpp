// The main of every engine test program: the engine is wired as the product
// wires it before the first test, and a test that replaces a slot puts the
// engine's part back when it ends (CSlotOverride).
#include <gtest/gtest.h>

#include "productadaptermac/DREngineWiring.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    NORV::InstallEngine();
    return RUN_ALL_TESTS();
}
