// Entry point of the DMX512 lighting console.
#include "app/console_main.h"

int main(int argc, char** argv) { return RunConsole(argc, argv); }
