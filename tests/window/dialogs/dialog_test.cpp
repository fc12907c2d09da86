#include "window/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/objects/core_object.h"
#include "core/objects/core_registration.h"
#include "support/recording_signal.h"
#include "window/server_fixture.h"
#include "window/server/window_server.h"
#include "window/widgets/buttons.h"
#include "window/window_module.h"

namespace {

// A dialog that notes its hooks and focus changes.
class ProbeDialog : public JDialog {
 public:
  void OnFocusChanged(bool gained) override {
    notes.push_back(gained ? "gained" : "lost");
    JDialog::OnFocusChanged(gained);
  }
  void OnShown() override { notes.push_back("shown"); }
  void OnClosed() override { notes.push_back("closed"); }
  std::vector<std::string> notes;
};

class DialogTest : public WindowServerFixture {
 protected:
  void SetUp() override {
    WindowServerFixture::SetUp();
    dialog = new ProbeDialog;
    dialog->SetName("page");
    server->AddChild(dialog);
  }
  JWidget* AddWidget(JObject* parent, const char* name, bool focusable) {
    auto* widget = static_cast<JWidget*>(Registry().CreateObject("widget"));
    widget->SetName(name);
    widget->SetMemberText("Focusable", focusable ? "true" : "false");
    parent->AddChild(widget);
    return widget;
  }

  ProbeDialog* dialog = nullptr;
};

}  // namespace

TEST_F(DialogTest, ShowingHandsTheFocusOnToTheDefaultWidgetOnce) {
  JObject* group = new JObject;
  dialog->AddChild(group);
  JWidget* ok = AddWidget(group, "ok", true);
  dialog->SetMemberText("Focusable", "true");
  dialog->SetDefaultFocus("ok");
  dialog->Show();
  EXPECT_EQ(server->GetFocusWidget(), ok);
  EXPECT_TRUE(ok->HasFocus());
  EXPECT_FALSE(dialog->HasFocus());
  EXPECT_EQ(dialog->notes, (std::vector<std::string>{"shown", "gained", "lost"}));
}

TEST_F(DialogTest, TheFocusAfterShowing) {
  const struct {
    const char* name;
    bool dialog_focusable;
    const char* default_focus;
    const char* want;  // the focus widget's name, or "" for none
  } cases[] = {
      {"a focusable dialog without a default keeps the focus", true, "", "page"},
      {"a default naming nothing leaves it with the dialog", true, "missing", "page"},
      {"a default naming the dialog itself", true, "page", "page"},
      {"a default that cannot take the focus clears it", true, "label", ""},
      {"a dialog that is not focusable clears the focus", false, "ok", ""},
  };
  JWidget* other = AddWidget(server, "other", true);
  AddWidget(dialog, "ok", true);
  AddWidget(dialog, "label", false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    other->SetFocus(true);
    dialog->SetMemberText("Focusable", c.dialog_focusable ? "true" : "false");
    dialog->SetDefaultFocus(c.default_focus);
    dialog->Show();
    JWidget* focus = server->GetFocusWidget();
    EXPECT_EQ(std::string(focus ? focus->GetName() : ""), c.want);
  }
}

TEST_F(DialogTest, ShowAndCloseSignalInOrderAndRecordTheRootObject) {
  RegisterCoreClasses();
  auto* core = new JCore;
  core->SetName("core");
  core->AddRef();
  core->AddChild(server);  // the dialog's path then starts at the core
  RecordingSignal signals;
  dialog->SetVisible(false);
  dialog->SetEnabled(false);
  signals.calls.clear();
  dialog->InvokeMember("OnShow", -1);
  EXPECT_TRUE(dialog->IsVisible());
  EXPECT_TRUE(dialog->IsEnabled());
  EXPECT_STREQ(core->GetRootObject(), "core.wnd.page");
  EXPECT_EQ(signals.calls, (std::vector<std::string>{"emit page Visible", "emit page Enabled",
                                                     "emit core RootObject", "emit page Visible",
                                                     "emit page Enabled", "emit page OnShow"}));
  signals.calls.clear();
  dialog->InvokeMember("OnClose", -1);
  EXPECT_FALSE(dialog->IsVisible());
  EXPECT_EQ(signals.calls, (std::vector<std::string>{"emit page Visible", "emit page OnClose"}));
  EXPECT_EQ(dialog->notes, (std::vector<std::string>{"shown", "closed"}));
  core->RemoveChild(server);
  core->Release();
}

TEST_F(DialogTest, OkCancelAndTheDefaults) {
  EXPECT_EQ(dialog->Result(), 0);
  dialog->InvokeMember("OnOK", -1);
  EXPECT_EQ(dialog->Result(), JDialog::kResultOk);
  dialog->InvokeMember("OnCancel", -1);
  EXPECT_EQ(dialog->Result(), JDialog::kResultCancel);
  EXPECT_TRUE(dialog->ClipsToExtents());
  InlineString text;
  for (const char* member : {"Modal", "Floating"}) {
    ASSERT_TRUE(dialog->GetMemberText(member, text)) << member;
    EXPECT_EQ(text, "false") << member;
  }
}

TEST_F(DialogTest, FindWidgetFindsOnlyWidgets) {
  JObject* plain = new JObject;
  plain->SetName("plain");
  dialog->AddChild(plain);
  JWidget* ok = AddWidget(plain, "ok", false);
  EXPECT_EQ(FindWidget("ok", dialog), ok);
  EXPECT_EQ(FindWidget("plain", dialog), nullptr);
  EXPECT_EQ(FindWidget("missing", dialog), nullptr);
  EXPECT_EQ(FindWidget(nullptr, dialog), nullptr);
  EXPECT_EQ(AsDialog(dialog), dialog);
  EXPECT_EQ(AsDialog(ok), nullptr);
}

// A dialog shown while a click is under way hears nothing more of it on the paths the
// routing offers an event first, where the dialog itself is not in the way: its default
// button, which has the focus, is neither pressed by a double click's second press nor
// clicked by its release, and that button holding the capture as the dialog shows again is
// not clicked by the release. The next click reaches it.
TEST_F(DialogTest, TheRestOfAClickBegunBeforeItShowedReachesNoneOfItsWidgets) {
  dialog->SetExtents({0, 0, 200, 100});
  auto* ok = static_cast<JButton*>(Registry().CreateObject("button"));
  ok->SetName("ok");
  ok->SetExtents({10, 10, 80, 30});
  ok->SetMemberText("Focusable", "true");
  dialog->AddChild(ok);
  dialog->SetMemberText("Focusable", "true");
  dialog->SetDefaultFocus("ok");
  RecordingSignal signals;
  auto route = [&](int32_t type) {
    MouseEvent event{false, kMouseLeft, type, 20, 20};
    server->RouteMouse(&event);
  };
  auto clicks = [&] { return std::count(signals.calls.begin(), signals.calls.end(), "emit ok Unpress"); };
  dialog->SetVisible(false);
  route(kMouseDown);  // the first click of a double click, before the dialog shows
  route(kMouseUp);
  dialog->Show();
  ASSERT_EQ(server->GetFocusWidget(), ok);
  route(kMouseDoubleClick);
  EXPECT_FALSE(ok->IsPressed());
  route(kMouseUp);
  EXPECT_EQ(clicks(), 0);
  route(kMouseDown);  // a click of its own, under way as the dialog shows again
  ASSERT_EQ(server->GetCaptureWidget(), ok);
  dialog->Show();
  route(kMouseUp);
  EXPECT_EQ(clicks(), 0);
  EXPECT_EQ(server->GetCaptureWidget(), nullptr) << "the press called off at its release";
  EXPECT_FALSE(ok->IsPressed());
  route(kMouseDown);
  route(kMouseUp);
  EXPECT_EQ(clicks(), 1);
}
