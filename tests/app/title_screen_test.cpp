// The bundled title screen as the program loads it: every class and connection in it is
// known; showing it fades it in from black and starts the title music; buttons click; the
// menu's "New game" button counts its tries into the label beside the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "app/startup.h"
#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "scene/clock/traversal_context.h"
#include "support/fake_sound.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "window/base/widget.h"
#include "window/dialogs/dialog.h"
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

TEST_F(TitleScreenTest, ShowingFadesInWithTheMusicAndButtonsClick) {
  FakeSound sound;
  sound.sounds = {{"title_music.ogg", 0}, {"click.wav", 1}};
  sound.lengths = {{0, 30.0f}, {1, 0.1f}};
  auto* title = ObjectCast<JDialog>(LoadBootFile());
  ASSERT_NE(title, nullptr);
  JWidget* curtain = AsWidget(Find("curtain"));
  ASSERT_NE(curtain, nullptr);
  title->Show();
  auto frame = [&] {
    TraversalStack::Instance().Base().DeltaTime = 0.5;
    title->RenderTree();
  };
  frame();
  EXPECT_TRUE(curtain->IsVisible());
  EXPECT_GT(curtain->BgColor() >> 24, 0x80u);  // mostly black at first
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_FALSE(curtain->IsVisible());  // the fade is over and took it away
  auto played = [&](const std::string& call) {
    return std::count(sound.Calls().begin(), sound.Calls().end(), call);
  };
  EXPECT_EQ(played("Play 0 1"), 1);  // the music, looped
  EXPECT_EQ(played("Play 1 0"), 0);
  ObjectCast<JButton>(Find("options_button"))->Press();
  EXPECT_EQ(played("Play 1 0"), 1);
  TraversalStack::Instance().Base().Reset();
}

}  // namespace
