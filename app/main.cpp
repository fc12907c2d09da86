/*
 * The program's entry, which passes its arguments to EngineMain and exits with its result.
 */
#include "app/engine_main.h"

// EngineMain drops argv[0] and joins the rest into one command-line text.
int main(int argc, char** argv) { return EngineMain(argc, argv); }
