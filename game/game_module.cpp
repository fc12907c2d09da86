#include "game/game_module.h"

#include "game/glyphs/glyph.h"
#include "game/pictures/moving_pictures.h"

void RegisterGameModule() {
  RegisterClassOf<JGlyph>("JGlyph");
  RegisterClassOf<JSegment>("JSegment");
  RegisterClassOf<JRipplePicture>("JRipplePicture");
  RegisterClassOf<JSwayPicture>("JSwayPicture");
}

void RegisterMazeModule() {}
