#include "game/game_module.h"

#include "game/glyphs/glyph.h"

void RegisterGameModule() {
  RegisterClassOf<JGlyph>("JGlyph");
  RegisterClassOf<JSegment>("JSegment");
}

void RegisterMazeModule() {}
