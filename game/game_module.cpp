#include "game/game_module.h"

#include "game/locations/location.h"
#include "game/quest/quest_game.h"

void RegisterGameModule() {
  RegisterClassOf<JQuestGame>("JQuestGame");
  RegisterClassOf<JQuestSettings>("JQuestSettings");
  RegisterClassOf<JQuestState>("JQuestState");
  RegisterClassOf<JLocation>("JLocation");
  RegisterClassOf<JSetLocation>("JSetLocation");
}

void RegisterMazeModule() {}
