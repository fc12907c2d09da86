#pragma once
// Widgets drawn for real: a render server on an offscreen device, the draw server over it,
// the bundled media and a root widget the size of the window that a test's widgets hang
// under. The window module's classes are registered (RegisterClasses adds more first).
#include <memory>

#include "render/draw/draw_server.h"
#include "render/render_fixture.h"
#include "window/base/widget.h"
#include "window/window_module.h"

class WidgetDrawTest : public MediaRenderTest {
 protected:
  void SetUp() override {
    MediaRenderTest::SetUp();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    RegisterClasses();
    RegisterWindowClasses();
    g_window_interface = windows_.get();  // in place of the window server prototype's
    draw_ = std::make_unique<JDrawServer>();
    draw_->Init();
    root_ = Keep(new JWidget);
    root_->SetExtents({0, 0, kWidth, kHeight});
  }
  void TearDown() override {
    root_->RemoveAllChildren();
    draw_.reset();
    MediaRenderTest::TearDown();
  }
  virtual void RegisterClasses() {}
  template <class T>
  T* Add(const Rect& extents) {
    T* widget = new T;
    widget->SetExtents(extents);
    root_->AddChild(widget);
    return widget;
  }

  std::unique_ptr<JDrawServer> draw_;
  JWidget* root_ = nullptr;
};
