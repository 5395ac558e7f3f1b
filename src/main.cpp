// Program entry: the first argument picks the run mode. BACKGROUND never creates a
// QApplication, so a silent run works on a machine without a display.

#include "Program.h"

int main(int argc, char** argv) {
    return tervano::runProgram(argc, argv);
}
