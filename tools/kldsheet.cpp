// kldsheet: shows, rolls and prints Kelderon heroes from the command line.
#include "tools/commands.h"

int main(int argc, char** argv) { return kldsheet::run(argc, argv); }
