#include "window/dialogs/dialog.h"

#include <string>

#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "core/objects/core_object.h"
#include "core/objects/weak_handle.h"

JDialog* AsDialog(JObject* object) { return ObjectCast<JDialog>(object); }

JWidget* FindWidget(const char* name, JObject* context) {
  if (!name) return nullptr;
  const std::string text = std::string(JWidget::class_info_ ? JWidget::class_info_->ClassName().c_str() : "*") +
                           ":" + name;
  return AsWidget(ClassRegistry::Instance().FindObject(text.c_str(), nullptr, context));
}

namespace {

// The widget is drawn behind the page, or inside it: the page's branch under their nearest
// common ancestor comes later in the drawing order than the widget's, or one holds the other.
// A widget drawn in front of the page (a panel of the game above its locations) is not.
bool CoveredBy(const JObject* widget, const JObject* page) {
  if (widget == page || widget->IsDescendantOf(page) || page->IsDescendantOf(widget)) return true;
  for (const JObject* mine = widget; mine->GetParent(); mine = mine->GetParent()) {
    const JObject* common = mine->GetParent();
    if (page != common && !page->IsDescendantOf(common)) continue;
    const JObject* theirs = page;
    while (theirs->GetParent() != common) theirs = theirs->GetParent();
    return common->IndexOf(theirs) > common->IndexOf(mine);
  }
  return false;  // not in one tree
}

}  // namespace

JDialog::JDialog() { SetClipsToExtents(true); }

void JDialog::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindBool(info, "Modal", &JDialog::modal_);
  BindBool(info, "Floating", &JDialog::floating_);
  BindString(info, "DefaultFocus", &JDialog::default_focus_);
  BindMethod(info, "OnOK", &JDialog::Ok);
  BindMethod(info, "OnCancel", &JDialog::Cancel);
  BindMethod(info, "Show", &JDialog::Show);
  BindMethod(info, "OnShow", &JDialog::Show);
  BindMethod(info, "Close", &JDialog::Close);
  BindMethod(info, "OnClose", &JDialog::Close);
}

void JDialog::Show() {
  KeepAlive hold(this);  // the hooks and signals below may take the dialog out of the tree
  // The click under way acts nowhere once a page shows over or round what it pressed: a stone
  // being dragged goes back, a button held comes up without acting, before the page's own
  // hooks run. A press on a widget drawn in front of the page (a slot button of a panel over
  // the locations) goes on.
  if (JWidget* capture = g_window_interface ? g_window_interface->GetCapture() : nullptr;
      capture && CoveredBy(capture, this)) {
    capture->LoseCapture();
  }
  SetVisible(true);
  SetEnabled(true);
  if (JCore* core = JCore::Instance()) {
    InlineString path;
    GetFullPath(path);
    core->SetRootObject(path.c_str());
  }
  OnShown();
  SetVisible(true);
  SetEnabled(true);
  SkipClickUnderWay();
  SetFocus(true);
  Emit("OnShow");
}

bool JDialog::TakesMouse(const MouseEvent& event) {
  if (event.type == kMouseDown) click_under_way_ = false;
  // A move with a button held since before the press above is that click's drag.
  const bool rest_of_click = event.type == kMouseUp || event.type == kMouseDoubleClick ||
                             (event.type == kMouseMove && event.button != kMouseNone);
  return !click_under_way_ || !rest_of_click;
}

void JDialog::Close() {
  KeepAlive hold(this);
  SetVisible(false);
  OnClosed();
  Emit("OnClose");
}

void JDialog::OnFocusChanged(bool gained) {
  if (!gained || handing_focus_) return;
  JWidget* target = FindWidget(default_focus_.c_str(), this);
  if (!target || target == this) return;
  // The dialog keeps its part of the focus chain: only the widgets below it are set, so the
  // focus moves on once instead of coming back here.
  const WeakHandle self(this);
  handing_focus_ = true;
  target->SetFocusBelow(this, true);
  if (!self.IsEmpty()) handing_focus_ = false;
}
