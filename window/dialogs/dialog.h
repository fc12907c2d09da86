#pragma once
// JDialog: a page of the user interface, shown and closed as a whole. Showing it calls off
// the press under way on what it covers (a widget behind it or inside it), makes the page
// visible and enabled, records its path as the program's root object (the core's
// RootObject), takes the keyboard focus and hands it on to the widget its DefaultFocus names.
// Closing hides it; the GUI pass then clears a focus left inside it. Several dialogs may be
// visible at once; Modal and Floating are stored and saved only. Its children are clipped to
// its rectangle unless ClipToExt is switched off.
#include <cstdint>

#include "core/base/inline_string.h"
#include "window/base/widget.h"

class JDialog : public JWidget {
  ENGINE_CLASS(JDialog)

  static constexpr int32_t kResultOk = 1;
  static constexpr int32_t kResultCancel = 2;

  JDialog();  // ClipToExt on

  void Describe(ClassInfo& info) override;
  void OnFocusChanged(bool gained) override;  // gained: the focus goes on to DefaultFocus

  // Dialog slots, after those of JWidget.
  virtual void OnShown() {}   // called by Show, before the focus is taken
  virtual void OnClosed() {}  // called by Close

  void Show();   // the press under way on what it covers called off; visible, enabled, the root object, OnShown, the focus, "OnShow"
  void Close();  // hidden, OnClosed, "OnClose"

  // A page just shown hears nothing of a click begun before it, such as the click whose
  // release showed it: neither that release, nor the pointer moved with its button held, nor a
  // double click's second press (and its release) acts on it; the next press does. Show sets this; a caller that shows the page
  // otherwise (a loaded game makes its page visible) calls it.
  void SkipClickUnderWay() { click_under_way_ = true; }
  bool TakesMouse(const MouseEvent& event) override;

  const char* GetDefaultFocus() const { return default_focus_.c_str(); }
  void SetDefaultFocus(const char* name) { default_focus_ = name; }
  int32_t Result() const { return result_; }  // 0, or the last OK (1) or Cancel (2)

 private:
  void Ok() { result_ = kResultOk; }
  void Cancel() { result_ = kResultCancel; }

  bool modal_ = false;
  bool floating_ = false;
  InlineString default_focus_;
  int32_t result_ = 0;
  bool handing_focus_ = false;  // inside OnFocusChanged, passing the focus on
  bool click_under_way_ = false;  // shown since the last press: the rest of that click is not for it
};

// The object as a dialog when JDialog is its class or a base of it; null otherwise.
JDialog* AsDialog(JObject* object);

// The widget that the lookup text "widget:<name>" finds relative to the context object;
// null when none is found or it is not a widget.
JWidget* FindWidget(const char* name, JObject* context);
