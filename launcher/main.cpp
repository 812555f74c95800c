// The launcher reads no arguments: it starts the main program beside it with
// administrator rights and ends.
#include <exception>
#include <iostream>

#include "CMainProgramLaunch.h"
#include "Core/PathText.h"

int main()
{
    try {
        return CMainProgramLaunch(BaseCore::ExecutablePath(), TOLVAREC_INSTALLED_PROGRAM).Run(std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "launcher: " << e.what() << "\n";
        return 1;
    }
}
