#pragma once
// The program entry as a function: takes the program arguments, returns the exit code.
int EngineMain(int argc, const char* const* argv);
