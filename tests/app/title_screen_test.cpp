// The bundled title screen as the program loads it: every class and connection in it is
// known, and the menu's "New game" button counts its tries into the label beside the menu.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/startup.h"
#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "window/base/widget.h"
#include "window/widgets/buttons.h"

namespace {

class TitleScreenTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterModules();
    Keep(new JSignalServer);
    persist_ = Keep(new JPersistServer);
  }

  JObject* LoadBootFile() {
    std::ifstream file(std::string(ENGINE_MEDIA_DIR) + "/qorbex.tjml", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    JObject* root = Keep(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
    if (root) root->InitTree();
    return root;
  }

  static JObject* Find(const char* name) { return Registry().FindObject(name, nullptr, nullptr); }

  JPersistServer* persist_ = nullptr;
};

TEST_F(TitleScreenTest, LoadsWithoutAWordAndCountsTheTriesAtANewGame) {
  LogCapture log;
  ASSERT_NE(LoadBootFile(), nullptr);
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
  auto* new_game = ObjectCast<JButton>(Find("new_game"));
  auto* tries = AsWidget(Find("tries"));
  ASSERT_NE(new_game, nullptr);
  ASSERT_NE(tries, nullptr);
  EXPECT_STREQ(tries->GetText(), "0");
  for (const char* expected : {"1", "2"}) {
    new_game->Press();
    new_game->Unpress();
    EXPECT_STREQ(tries->GetText(), expected);
  }
}

}  // namespace
