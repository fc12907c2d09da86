// A page that names media which are nowhere, on the real model and sound servers: each missing
// model, animation and sound is named once, as what it is, with its file and the line of the
// page that named it; nothing calls it an object file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/named_at.h"
#include "render/modelserver/model_server.h"
#include "render/render_fixture.h"
#include "scene/clock/traversal_context.h"
#include "scene/scene_module.h"
#include "scene/sound/sound_module.h"
#include "scene/sound/sound_server.h"
#include "support/log_capture.h"

namespace {

class NamedMediaTest : public MediaRenderTest {
 protected:
  void SetUp() override {
    MediaRenderTest::SetUp();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));  // the figure and its walk
    RegisterModelClasses();
    RegisterSceneModule();
    RegisterSoundModule();
    TraversalStack::Instance().Base().Reset();
    Keep(models_ = new JModelServer);
    models_->Init();
    sounds_ = Keep(static_cast<SoundServer*>(Registry().CreateObject("soundserver")));
    ASSERT_NE(sounds_, nullptr);
    sounds_->AdoptDevice(platform::SoundDevice::OpenLoopback(44100));
  }
  void TearDown() override {
    TraversalStack::Instance().Base().Reset();
    MediaRenderTest::TearDown();
  }
  void WriteMedia() override {
    Write("page", "object \"page\" {\n"
                  "  modelinstance \"body\" { Model = \"figur\"; }\n"
                  "  animinstance \"walk\" { Model = \"figure\"; Animation = \"figure_wlk\"; AutoPlay = true; Visible = true; }\n"
                  "  anmsound \"clink\" {\n"
                  "    File = \"clink.wav\"; AutoPlay = true; Visible = true; }\n"
                  "}\n");
  }

  JModelServer* models_ = nullptr;
  SoundServer* sounds_ = nullptr;
};

TEST_F(NamedMediaTest, EachMissingFileIsNamedOnceAsWhatItIsWithTheLineThatNamedIt) {
  LogCapture log;
  JObject* page = Keep(persist_->Load("page", nullptr));
  ASSERT_NE(page, nullptr);
  page->InitTree();
  for (int i = 0; i < 3; ++i) {
    TraversalStack::Instance().Base().DeltaTime = 0.1;
    page->RenderTree();
  }
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "Could not load model <figur>: there is no figur.tmdl among the media "
                                "(named in page.tjml on line 2)",
                                "Could not load animation <figure_wlk>: there is no figure_wlk.tanm among the media "
                                "(named in page.tjml on line 3)",
                                "Could not load sound <clink.wav>: there is no clink.wav among the media "
                                "(named in page.tjml on line 5)",
                            }));
  // A name a script sets has no file line; a path says only that there is no such file.
  LogCapture later;
  EXPECT_EQ(models_->LoadModel("gone", nullptr), -1);
  EXPECT_EQ(models_->LoadModel("/nowhere/boat", nullptr), -1);
  EXPECT_EQ(later.Messages(), (std::vector<std::string>{
                                  "Could not load model <gone>: there is no gone.tmdl among the media",
                                  "Could not load model </nowhere/boat>: there is no such file",
                              }));
}

}  // namespace
