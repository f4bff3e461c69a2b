// regsvr: see regsvr_command.h.
#include <iostream>

#include "regsvr_command.h"

// The process streams are passed in, and RunRegsvr writes only to these two.
int main(int argc, char** argv) { return RunRegsvr(argc, argv, std::cout, std::cerr); }
