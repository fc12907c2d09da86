#pragma once
// What the frame loop, the GUI pass and widgets need of the render server: the device check
// that says whether a frame may be drawn, the clears, presenting the frame, and the viewport.
// The render server publishes itself in g_render_interface when constructed and clears it
// when destroyed; until then the global is null and callers skip their render calls. The
// remaining device operations are added here by the render server as it grows.
#include <cstdint>

#include "core/geometry2d.h"

class RenderInterface {
 public:
  virtual ~RenderInterface() = default;

  virtual bool IsDeviceReady() = 0;                 // a device has been created
  virtual Rect GetViewport() = 0;                   // the current viewport (x, y, width, height)
  virtual void SetViewport(const Rect& viewport) = 0;  // clipped to the target; tiny results ignored
  virtual void Present() = 0;                       // shows the frame drawn since the last one
  virtual bool CheckDevice() = 0;                   // true when a frame may be drawn now
  virtual void Clear(uint32_t argb) = 0;            // colour target to argb, depth 1, stencil 0
  virtual void ClearDepth(bool depth, bool stencil) = 0;  // stencil only where the device has one
};

extern RenderInterface* g_render_interface;  // null until the render server exists
