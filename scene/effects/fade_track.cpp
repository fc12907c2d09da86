#include "scene/effects/fade_track.h"

#include "core/base/utilities.h"
#include "core/members/value_types.h"
#include "scene/effects/alpha_byte.h"
#include "window/dialogs/dialog.h"

namespace {

float Channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xffu) / 255.0f; }

// The colour for the fraction f of the way from clear (0) to opaque (1).
uint32_t FadedColor(uint32_t color, uint32_t widget_bg, bool all_channels, float f) {
  if (all_channels) {
    return PackColor({Channel(color, 24) * f, Channel(color, 16) * f, Channel(color, 8) * f, Channel(color, 0) * f});
  }
  return (AlphaByte(f) << 24) | ((color ? color : widget_bg) & 0x00ffffffu);
}

}  // namespace

JFade::JFade() { duration_ = 1.0f; }

void JFade::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindEnum<FadeModeEnum>(info, "Mode", &JFade::mode_);
  BindDword(info, "Color", &JFade::color_);
  BindString(info, "FadeObject", &JFade::fade_object_);
  BindBool(info, "FadeColor", &JFade::fade_color_);
}

void JFade::Init() { widget_.Set(FindWidget(fade_object_.c_str(), this)); }

JWidget* JFade::Target() {
  if (widget_.IsEmpty()) Init();
  return AsWidget(widget_.Get());
}

void JFade::PreRender() {
  JAnimation::PreRender();
  if (!IsPlaying()) return;
  JWidget* widget = Target();
  if (!widget) {
    Stop();
    return;
  }
  if (mode_ == kFadeNone) {
    widget->SetVisible(false);
    return;
  }
  // Without a positive duration the fade is over at once.
  float f = duration_ > 0.0f ? GetCurTime() / duration_ : 1.0f;
  if (f >= 1.0f) {
    Stop();
    widget = AsWidget(widget_.Get());  // what the stop's "Visible" reached may have removed it
    if (widget) Paint(*widget, 1.0f);
    return;
  }
  widget->SetVisible(true);
  Paint(*widget, f);
}

// The widget shows the fade's first colour from the start: it may be drawn before the track is
// next visited (a page's curtain before the page's fade-in), and would show its old state then.
void JFade::OnPlay() {
  JWidget* widget = Target();
  if (!widget || mode_ == kFadeNone || duration_ <= 0.0f) return;
  const float f = GetCurTime() / duration_;
  if (f >= 1.0f) return;
  widget->SetVisible(true);
  if (JWidget* still = AsWidget(widget_.Get())) Paint(*still, f);
}

void JFade::Paint(JWidget& widget, float f) const {
  if (mode_ == kFadeIn) f = 1.0f - f;
  const uint32_t color = FadedColor(color_, widget.BgColor(), fade_color_, f);
  widget.SetFgColor(color);
  widget.SetBgColor(color);
}

void JFade::OnStop() {
  if (JWidget* widget = AsWidget(widget_.Get())) widget->SetVisible(false);
}
