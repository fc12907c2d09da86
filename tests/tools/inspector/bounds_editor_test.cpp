// The bounds editor over a page: templates by class and base class, the binding list, gizmos
// that follow their objects' visibility, go with them and come back with a reloaded object,
// its own subtree left alone, and a gizmo dragged through the window server moving its object.
#include <gtest/gtest.h>

#include <string>

#include "tools/bounds/bounds_editor.h"
#include "tools/gizmos/gizmos.h"
#include "tools/inspector/inspector_fixture.h"
#include "window/server/window_server.h"
#include "window/widgets/buttons.h"
#include "window/widgets/lists.h"
#include "window/widgets/text.h"

namespace {

const char* const kPage = R"(widget "page"
{
    Extents = {0, 0, 800, 600};
    widget "box" { Extents = {100, 100, 200, 100}; }
    widget "group"
    {
        label "caption" { Extents = {10, 10, 50, 20}; }
    }
    boundseditor "bounds"
    {
        RootPath = "page";
        XAlign = Parent;
        YAlign = Parent;
        widget "templates"
        {
            frameeditor "widget" { Text = "ExtentsAbs<Value"; XAlign = Parent; YAlign = Parent; }
            vec3editor "label" { Text = "Text<x|Visible"; }
        }
    }
}
)";

class BoundsEditorTest : public LiveEditorTest {
 protected:
  void SetUp() override {
    LiveEditorTest::SetUp();
    page_ = Load(kPage, true);
    ASSERT_NE(page_, nullptr);
    bounds_ = Find<JBoundsEditor>("bounds");
    ASSERT_NE(bounds_, nullptr);
  }
  JObject* Gizmo(const char* name) { return Find(name, Find("editors", bounds_)); }
  int32_t Gizmos() { return Find("editors", bounds_)->NumChildren(); }

  JObject* page_ = nullptr;
  JBoundsEditor* bounds_ = nullptr;
};

}  // namespace

TEST_F(BoundsEditorTest, EveryObjectWithATemplateForItsClassGetsAGizmo) {
  // Built at initialisation: the page, the box, the group and the caption are widgets, the
  // caption also a label; the bounds editor's own subtree gets none.
  EXPECT_EQ(Gizmos(), 5);
  EXPECT_EQ(bounds_->NumLinks(), 5);
  for (const char* name : {"page_widget_editor", "box_widget_editor", "group_widget_editor", "caption_widget_editor",
                           "caption_label_editor"}) {
    EXPECT_NE(Gizmo(name), nullptr) << name;
  }
  // Bound at once: the gizmo took the object's value.
  auto* frame = ObjectCast<JFrameEditor>(Gizmo("box_widget_editor"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->value_, (Rect{100, 100, 200, 100}));
  auto* caption_frame = ObjectCast<JFrameEditor>(Gizmo("caption_widget_editor"));
  EXPECT_EQ(caption_frame->value_, (Rect{10, 10, 50, 20}));
  // "Text<x|Visible": the label's Text to the gizmo's x, its Visible to the gizmo's value.
  auto* vector = ObjectCast<JVec3Editor>(Gizmo("caption_label_editor"));
  ASSERT_NE(vector, nullptr);
  Find<JLabel>("caption")->SetText("2.5");
  Find("caption")->Emit("Text");
  EXPECT_EQ(vector->GetX(), 2.5f);
  vector->SetX(7);  // emits "Value", bound to nothing of the label; "x" to its Text
  vector->Emit("x");
  EXPECT_STREQ(Find<JLabel>("caption")->GetText(), "7");
  // Refresh builds them all again, no more than before.
  bounds_->Refresh();
  EXPECT_EQ(Gizmos(), 5);
}

TEST_F(BoundsEditorTest, DraggingAGizmoMovesItsObject) {
  auto* frame = ObjectCast<JFrameEditor>(Gizmo("box_widget_editor"));
  ASSERT_NE(frame, nullptr);
  bounds_->Realign();
  frame->Realign();
  Mouse(kMouseDown, 100, 150);  // on the box's left edge
  Mouse(kMouseMove, 100, 153);
  Mouse(kMouseMove, 130, 173);
  Mouse(kMouseUp, 130, 173);
  EXPECT_EQ(frame->value_, (Rect{130, 120, 200, 100}));
  EXPECT_EQ(AsWidget(Find("box"))->GetAbsoluteExtents(), (Rect{130, 120, 200, 100}));
}

TEST_F(BoundsEditorTest, GizmosFollowVisibilityAndGoWithTheirObjects) {
  JObject* group = Find("group");
  JObject* gizmo = Gizmo("caption_widget_editor");
  bounds_->PreRender();
  EXPECT_TRUE(gizmo->IsVisible());
  group->SetVisible(false);
  bounds_->PreRender();
  EXPECT_FALSE(gizmo->IsVisible()) << "an ancestor is hidden";
  EXPECT_TRUE(Gizmo("group_widget_editor") ? !Gizmo("group_widget_editor")->IsVisible() : false);
  group->SetVisible(true);
  bounds_->PreRender();
  EXPECT_TRUE(gizmo->IsVisible());
  // The caption goes: its two gizmos go in the next visit.
  group->RemoveChild(Find("caption"));
  bounds_->PreRender();
  EXPECT_EQ(Gizmos(), 3);
  EXPECT_EQ(bounds_->NumLinks(), 3);
  // A gizmo that goes on its own takes its link with it.
  Find("editors", bounds_)->RemoveChild(Gizmo("box_widget_editor"));
  bounds_->PreRender();
  EXPECT_EQ(bounds_->NumLinks(), 2);
}

TEST_F(BoundsEditorTest, AReloadedObjectOfTheSamePathGetsNewGizmos) {
  JObject* group = Find("group");
  group->RemoveChild(Find("caption"));
  auto* again = new JLabel;
  again->SetName("caption");
  group->AddChild(again);
  bounds_->PreRender();
  EXPECT_EQ(Gizmos(), 5);
  EXPECT_EQ(bounds_->NumLinks(), 5);
  auto* frame = ObjectCast<JFrameEditor>(Gizmo("caption_widget_editor"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->value_, (Rect{0, 0, 0, 0})) << "bound to the new caption";
}

TEST_F(BoundsEditorTest, AHiddenBoundsEditorKeepsTheRootButBuildsNothing) {
  bounds_->SetVisible(false);
  bounds_->SetRootPath("group");
  EXPECT_STREQ(bounds_->GetRootPath(), "group");
  EXPECT_EQ(Gizmos(), 5) << "the old ones stay";
  bounds_->SetVisible(true);
  bounds_->Refresh();
  EXPECT_EQ(Gizmos(), 3) << "the group and its caption";
  bounds_->root_only_ = true;
  bounds_->Refresh();
  EXPECT_EQ(Gizmos(), 1);
  EXPECT_NE(Gizmo("group_widget_editor"), nullptr);
}

TEST_F(BoundsEditorTest, GizmosAreInitialisedCopiesOfTheirTemplates) {
  // A template that sets itself up in its Init: a combo box finds or makes its thumb and list.
  JObject* sheet = Load(R"(widget "sheet"
{
    label "note" { }
    boundseditor "marks"
    {
        RootPath = "sheet";
        widget "templates" { combobox "label" { Text = "Tag<SelectedItem"; } }
    }
})");
  ASSERT_NE(sheet, nullptr);
  auto* marks = Find<JBoundsEditor>("marks", sheet);
  ASSERT_NE(marks, nullptr);
  marks->Refresh();  // rebuilt after loading, outside the tree's initialisation
  auto* gizmo = Find<JComboBox>("note_label_editor", marks);
  ASSERT_NE(gizmo, nullptr);
  ASSERT_NE(gizmo->Thumb(), nullptr);
  ASSERT_NE(gizmo->List(), nullptr);
  gizmo->List()->SetVisible(false);
  gizmo->Thumb()->Press();
  gizmo->Thumb()->Unpress();
  EXPECT_TRUE(gizmo->GetDropVisible()) << "its thumb opens its list";
}
