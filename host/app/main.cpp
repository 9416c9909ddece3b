/*
 * Program entry: passes the arguments to run() and returns its exit status.
 */
#include "run.h"

int main(int argc, char** argv) { return sarn::host::run(argc, argv); }
