/*
 * Passes the command line unchanged to runMain and returns its exit status.
 */
#include "app/runner.h"

int main(int argc, char** argv) { return gearloft::runMain(argc, argv); }
