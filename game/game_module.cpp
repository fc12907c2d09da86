/*
 * Registers the adventure game's engine classes, each under the name it is looked up by. The maze
 * control has its own entry point, which the start-up sequence calls at a different stage from the
 * game module.
 */
#include "game/game_module.h"

#include "game/character/character.h"
#include "game/glyphs/glyph.h"
#include "game/hotspots/hot_spots.h"
#include "game/locations/location.h"
#include "game/maze/maze_control.h"
#include "game/pictures/moving_pictures.h"
#include "game/quest/quest_game.h"

void RegisterGameModule() {
  RegisterClassOf<JQuestGame>("JQuestGame");
  RegisterClassOf<JQuestSettings>("JQuestSettings");
  RegisterClassOf<JQuestState>("JQuestState");
  RegisterClassOf<JLocation>("JLocation");
  RegisterClassOf<JCharacter>("JCharacter");
  RegisterClassOf<JCharControl>("JCharControl");
  RegisterClassOf<JHotSpot>("JHotSpot");
  RegisterClassOf<JAreaControl>("JAreaControl");
  RegisterClassOf<JSetLocation>("JSetLocation");
  RegisterClassOf<JMoveChar>("JMoveChar");
  RegisterClassOf<JGlyph>("JGlyph");
  RegisterClassOf<JSegment>("JSegment");
  RegisterClassOf<JRipplePicture>("JRipplePicture");
  RegisterClassOf<JSwayPicture>("JSwayPicture");
}

void RegisterMazeModule() { RegisterClassOf<JMazeControl>("JMazeControl"); }
