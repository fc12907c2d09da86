#pragma once
// The program's start-up and shutdown: registers every class, builds the core and its
// servers, finds the media folders, loads the object file the program runs (the boot file
// "qorbex", or the one given with "--script"), hands control to the window server's frame
// loop and tears the tree down when it ends.

// Runs the program on one command-line text; returns the exit code: 0 after a normal end,
// 1 when the core, the boot object or the window server cannot be made, else the loop's code.
// With whole_process (the program's own entry), a request to end from outside ends the process
// too when the main thread has not come back a few seconds after it, and a second one ends it
// at once; without it (a test running the program in its own process) they are only noted.
int RunEngine(const char* command_line, bool whole_process = false);

// The module registrations, in their fixed order (modules not built register nothing).
void RegisterModules();

// The server classes that start-up creates in "srv", in order, after the core's own three.
extern const char* const kStartupServers[11];
