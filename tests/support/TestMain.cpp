#include "TestSupport.h"

// Every test program runs inside one Qt application, offscreen unless told otherwise.
int main(int argc, char** argv) {
    return RunTestProgram(argc, argv);
}
