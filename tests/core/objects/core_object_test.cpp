#include "core/objects/core_object.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/registry_fixture.h"

namespace {

// Counts how often its subtree is walked.
class CountingObject : public JObject {
  ENGINE_CLASS(CountingObject)
  void PreRender() override { ++renders; }
  int renders = 0;
};

class CoreObjectsTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterClassOf<JRef>("JRef");
    RegisterClassOf<JGroup>("JGroup");
    RegisterClassOf<JCore>("JCore");
    RegisterClassOf<CountingObject>("CountingObject");
    root_ = new JObject;
    root_->SetName("root");
    root_->AddRef();
  }
  void TearDown() override {
    root_->Release();
    RegistryTest::TearDown();
  }
  template <class T>
  T* Add(JObject* parent, const char* name) {
    auto* object = new T;
    object->SetName(name);
    parent->AddChild(object);
    return object;
  }
  JObject* root_ = nullptr;
};

TEST_F(CoreObjectsTest, RefWalksItsTargetAndSearchesAgainWhileMissing) {
  JRef* ref = Add<JRef>(root_, "ref");
  ref->SetObject("later");
  EXPECT_EQ(ref->Target(), nullptr);
  root_->RenderTree();  // nothing to draw, searched again

  auto* later = Add<CountingObject>(root_, "later");
  root_->RenderTree();  // this frame finds it; the walk of the tree itself draws it once
  EXPECT_EQ(ref->Target(), later);
  EXPECT_EQ(later->renders, 1);
  root_->RenderTree();  // now the reference draws it too
  EXPECT_EQ(later->renders, 3);

  root_->RemoveChild(later);  // dies: the handle reads empty, the reference searches again
  EXPECT_EQ(ref->Target(), nullptr);
  root_->RenderTree();
}

TEST_F(CoreObjectsTest, RefThatLeadsBackToItselfDrawsNothingAndLogsOnce) {
  LogCapture capture;
  // A reference to itself, one to its own ancestor, and a ring of two.
  JObject* group = Add<CountingObject>(root_, "group");
  JRef* self = Add<JRef>(group, "self");
  self->SetObject("self");
  JRef* up = Add<JRef>(group, "up");
  up->SetObject("group");
  JObject* left = Add<CountingObject>(root_, "left");
  JObject* right = Add<CountingObject>(root_, "right");
  Add<JRef>(left, "toright")->SetObject("right");
  Add<JRef>(right, "toleft")->SetObject("left");

  root_->RenderTree();
  root_->RenderTree();
  EXPECT_EQ(static_cast<CountingObject*>(group)->renders, 2);
  int loop_lines = 0;
  for (const auto& line : capture.Lines()) loop_lines += line.find("leads back") != std::string::npos;
  EXPECT_EQ(loop_lines, 4);  // self, up, and the inner reference of each ring walk, once each
}

TEST_F(CoreObjectsTest, CoreInitMakesServerGroupOnceAndCreateServerAppends) {
  LogCapture capture;
  auto* core = new JCore;
  core->SetName("core");
  EXPECT_EQ(JCore::Instance(), core);
  core->Init();
  core->Init();
  JGroup* servers = FindServerGroup(core);
  ASSERT_NE(servers, nullptr);
  EXPECT_EQ(core->NumChildren(), 1);
  // The core servers are not registered here: each missing one is logged.
  EXPECT_TRUE(capture.Contains("Could not create server: JSignalServer."));

  EXPECT_EQ(core->CreateServer("nosuchserver"), nullptr);
  EXPECT_TRUE(capture.Contains("Could not create server: nosuchserver."));
  JObject* made = core->CreateServer("group");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetParent(), servers);

  core->SetRootObject("qorbex");
  InlineString text;
  ASSERT_TRUE(core->GetMemberText("RootObject", text));
  EXPECT_EQ(text.View(), "qorbex");
  core->AddRef();
  core->Release();
  EXPECT_EQ(JCore::Instance(), nullptr);
}

TEST_F(CoreObjectsTest, SaveRootWarnsWithoutSuchObject) {
  LogCapture capture;
  JCore core;
  core.SetRootObject("missing");
  EXPECT_FALSE(core.SaveRoot());
  EXPECT_TRUE(capture.Contains("WARNING: Could not save object <missing>: no such object"));
}

}  // namespace
