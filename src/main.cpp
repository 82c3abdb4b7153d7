/*
 * Hands the command line to mentovo::run and returns its result as the exit code.
 */
#include "lib/run.hpp"

int main(int argc, char** argv) { return mentovo::run(argc, argv); }
