// Kavri's entry point.
#include "shell/shell.h"
#include "src/program.h"

int main() { kavri::run_program(kavri::shell::Builder()); }
