// The main program: everything happens in RunApplication.
#include "RunApplication.h"

int main(int argc, char** argv)
{
    return RunApplication(argc, argv);
}
