// The video place holders: the server made by class name, a video track that ends in the
// frame it starts in (played in a sequence or by AutoPlay).
#include "scene/video/video.h"

#include <gtest/gtest.h>

#include "core/members/member.h"
#include "core/objects/class_info.h"
#include "core/objects/class_registry.h"
#include "scene/clock/traversal_context.h"
#include "scene/scene_module.h"
#include "scene/video/video_module.h"
#include "support/registry_fixture.h"

namespace {

// Counts calls to OnStop, so tests can check a video stopped exactly once.
class NotedVideo : public JAnmVideo {
 public:
  void OnStop() override { ++stops; }
  int stops = 0;
};

class VideoTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterSceneModule();
    RegisterProcTextureModule();
    RegisterVideoModule();
    TraversalStack::Instance().Base().Reset();
    root_ = new JAnimation;
    root_->AddRef();
  }
  void TearDown() override {
    root_->Release();
    TraversalStack::Instance().Base().Reset();
    RegistryTest::TearDown();
  }
  // Runs one frame with a 0.1 s step, then checks that the traversal stack is back to depth 1.
  void Frame() {
    TraversalStack::Instance().Base().DeltaTime = 0.1;
    root_->RenderTree();
    EXPECT_EQ(TraversalStack::Instance().Depth(), 1);
  }
  // Adds a video with the given Duration under the root, which owns it.
  NotedVideo* Video(float duration) {
    auto* video = new NotedVideo;
    video->duration_ = duration;
    root_->AddChild(video);
    return video;
  }

  JAnimation* root_ = nullptr;
};

// Each class is created from its registered name. The server comes with the name "video", and the
// "File" member of a video is set from text with index -1.
TEST_F(VideoTest, ServerAndClassesAreMadeByName) {
  JObject* server = ClassRegistry::Instance().CreateObject("videoserver");
  ASSERT_NE(server, nullptr);
  EXPECT_STREQ(server->GetName(), "video");
  server->Release();
  JObject* texture = ClassRegistry::Instance().CreateObject("proctexture");
  ASSERT_NE(texture, nullptr);
  texture->Release();
  JObject* video = ClassRegistry::Instance().CreateObject("anmvideo");
  ASSERT_NE(video, nullptr);
  Member* file = video->GetClassInfo()->FindMember("File");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->FromString(video, "intro.avi", -1));
  EXPECT_STREQ(static_cast<JAnmVideo*>(video)->file_.c_str(), "intro.avi");
  video->Release();
}

// Despite a Duration of 10 s, an auto-played video stops in the first frame that visits it, and it
// stops exactly once.
TEST_F(VideoTest, AutoPlayStopsInTheFirstVisitedFrame) {
  root_->auto_play_ = true;
  NotedVideo* video = Video(10.0f);
  video->auto_play_ = true;
  Frame();
  EXPECT_FALSE(video->IsPlaying());
  EXPECT_EQ(video->stops, 1);
}

// Playing the root as a sequence passes over the video in the first frame and starts the next
// child.
TEST_F(VideoTest, ASequencePassesOverItInOneFrame) {
  NotedVideo* video = Video(10.0f);
  auto* after = new JAnimation;
  after->duration_ = 10.0f;
  root_->AddChild(after);
  root_->Play();
  Frame();
  EXPECT_FALSE(video->IsPlaying());
  EXPECT_EQ(video->stops, 1);
  EXPECT_TRUE(after->IsPlaying());
}

}  // namespace
