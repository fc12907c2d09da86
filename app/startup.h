#pragma once
// The program's start-up and shutdown: registers every class, builds the core and its
// servers, finds the media folders, loads the object file the program runs (the boot file
// "qorbex", or the one given with "--script"), hands control to the window server's frame
// loop and tears the tree down when it ends.

// Runs the program on one command-line text; returns the exit code: 0 after a normal end,
// 1 when the core, the boot object or the window server cannot be made, else the loop's code.
int RunEngine(const char* command_line);

// The module registrations, in their fixed order (modules not built register nothing).
void RegisterModules();

// The server classes that start-up creates in "srv", in order, after the core's own three.
extern const char* const kStartupServers[11];
