#pragma once
// The program entry: runtime, globals, the start window, the message loop.

int run_program(int argc, char** argv);
