#include "lib/run.hpp"

int main() { return mentovo::run(); }
