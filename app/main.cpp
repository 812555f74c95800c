// The main program: everything happens in RunApplication, once a root
// process has dropped what its caller's environment carried in.
#include "Core/RootEnvironment.h"
#include "RunApplication.h"

int main(int argc, char** argv)
{
    BaseCore::RebuildRootEnvironment();
    return RunApplication(argc, argv);
}
