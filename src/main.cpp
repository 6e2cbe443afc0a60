// The program's entry: starts the command shell.
#include "shell/main_loop.hpp"

int main() { return qm::MAIN__(); }
