#include "game/game_module.h"

void RegisterGameModule() {}

void RegisterMazeModule() {}
