// tessaview-cli as the tests run it against the simulator: the same program,
// with the link's time-outs, repeats and pauses at half their real length.
// Built for the tests only, never installed.
#include "CliCommon.h"

int main(int argc, char* argv[])
{
    return CliMain(argc, argv, 0.5);
}
