// telvoq-shell: a command-line host for a control; see options.cc (--help) and shell_main.h.
#include <unistd.h>

#include <iostream>

#include "shell_main.h"

int main(int argc, char** argv) { return shell::RunShell(argc, argv, STDIN_FILENO, std::cout, std::cerr); }
