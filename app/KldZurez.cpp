// Kld-Zurez, the values program for Kelderon heroes.
#include "app/startup.h"

int main(int argc, char** argv) { return kld::runProgram(argc, argv); }
