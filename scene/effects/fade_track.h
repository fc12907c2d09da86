#pragma once
// JFade: a track that fades a widget (FadeObject, found relative to the track) over its
// Duration. Fading in runs the widget's alpha from opaque to clear, fading out from clear to
// opaque; with FadeColor all four channels of Color scale instead. The widget is shown in the
// fade's first colours as the fade starts, so that it is drawn so even before the track's next
// visit, and stays shown while the fade runs; it is hidden when it stops, whatever the mode;
// mode None only hides it. A fade whose widget cannot be found stops at its first visit,
// silently; one without a positive Duration is over at its first visit.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/members/enum_table.h"
#include "core/objects/weak_handle.h"
#include "scene/timeline/animation.h"

class JWidget;

enum FadeMode : int32_t { kFadeNone = 0, kFadeIn = 1, kFadeOut = 2 };

struct FadeModeEnum {
  static constexpr const char* kName = "enum_JFadeMode";
  static constexpr EnumEntry kTable[] = {{"None", kFadeNone}, {"In", kFadeIn}, {"Out", kFadeOut}, {"", -1}};
};

class JFade : public JAnimation {
  ENGINE_CLASS(JFade)

  JFade();  // Duration 1
  void Describe(ClassInfo& info) override;
  void Init() override;       // resolves FadeObject
  void PreRender() override;  // the timeline's hook, then the widget's colours for this moment
  void OnPlay() override;     // the widget shown in the colours the fade starts with
  void OnStop() override;     // hides the widget

  int32_t mode_ = kFadeIn;
  uint32_t color_ = 0;        // 0: the widget's own BgColor
  InlineString fade_object_{"FadeObject"};
  bool fade_color_ = false;   // scale all four channels of Color instead of the alpha alone

 private:
  JWidget* Target();  // the resolved widget, looked up again while there is none
  void Paint(JWidget& widget, float f) const;  // FgColor and BgColor at the fraction f of the way

  WeakHandle widget_;
};
