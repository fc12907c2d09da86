// Arbitrary bytes as a save slot of a game: no crash, no read past the input, nothing left
// alive afterwards; a slot that passes the check also loads whole into a game, by the numbering
// the check chose (the game's own, or that of the builds that bound its pause as a member).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/interfaces/signal_interface.h"
#include "core/objectfiles/binary_object.h"
#include "core/objectfiles/persist_server.h"
#include "core/objects/core_registration.h"
#include "core/signals/signal_server.h"
#include "game/game_module.h"
#include "game/quest/quest_game.h"
#include "game/save/slot_file.h"
#include "platform/system/debug_output.h"
#include "scene/logic/logic_module.h"
#include "scene/scene_module.h"
#include "window/window_module.h"

namespace {

struct SlotFuzzSetup {
  SlotFuzzSetup() {
    platform::SetDebugSink([](std::string_view) {});  // refused input logs by the million
    RegisterCoreClasses();
    RegisterLogicModule();
    RegisterGameModule();
    RegisterSceneModule();
    RegisterWindowClasses();
    Publish();
  }
  // A slot may hold a server of its own, which takes the published place while it lives and
  // leaves it empty when dropped: the fuzzer's servers come back new.
  void Publish() {
    if (!g_signal_interface) servers.push_back(new JSignalServer);
    if (!g_persist_interface) servers.push_back(new JPersistServer);
    for (JObject* server : servers) {
      if (server->RefCount() == 0) server->AddRef();
    }
  }
  std::vector<JObject*> servers;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SlotFuzzSetup setup;
  if (size > (1u << 20)) return 0;
  setup.Publish();
  const std::vector<uint8_t> bytes(data, data + size);
  auto* game = new JQuestGame;
  game->AddRef();
  SlotTree tree;
  const MemberNumbering paused_member = JQuestGame::PausedMemberNumbering();
  if (CheckSlot(bytes, "fuzz.sav", game->GetClassInfo(), tree, {}, {&paused_member})) {
    if (tree.at < 12 || tree.end < tree.at || static_cast<size_t>(tree.end) > size) __builtin_trap();
    const bool servers_kept = g_persist_interface && g_signal_interface;
    if (LoadSlotTree(bytes, tree, "fuzz.sav", game) != game && servers_kept) __builtin_trap();
  }
  game->Release();
  return 0;
}
