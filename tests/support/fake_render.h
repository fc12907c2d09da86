#pragma once
// A recording stand-in for the render server: while it lives it is the published
// RenderInterface (the one before it comes back when it dies) and notes every call:
// "IsDeviceReady", "GetViewport", "SetViewport x y w h", "Present", "CheckDevice",
// "Clear ff000000", "ClearDepth 1 1" (depth, stencil).
#include <cstdint>

#include "core/render_interface.h"
#include "support/call_recorder.h"

class FakeRender : public RenderInterface, public CallRecorder {
 public:
  explicit FakeRender(CallList* shared = nullptr);
  ~FakeRender() override;

  bool IsDeviceReady() override;
  Rect GetViewport() override;
  void SetViewport(const Rect& viewport) override;
  void Present() override;
  bool CheckDevice() override;
  void Clear(uint32_t argb) override;
  void ClearDepth(bool depth, bool stencil) override;

  bool device_ok = true;          // the answer of CheckDevice and IsDeviceReady
  Rect viewport{0, 0, 800, 600};  // set by SetViewport as given

 private:
  RenderInterface* previous_;
};
