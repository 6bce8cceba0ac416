// tessaview-cli: the program's entry point; the link runs at its real periods.
#include "CliCommon.h"

int main(int argc, char* argv[])
{
    return CliMain(argc, argv, 1.0);
}
