// The object inspector on a label (a chain of three classes) with property-editor templates,
// both directions of a row through the signal server, enumerations, the guards, and rows
// that go while their own signal is delivered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objects/weak_handle.h"
#include "tools/inspector/inspector.h"
#include "tools/inspector/inspector_fixture.h"
#include "window/widgets/buttons.h"
#include "window/widgets/lists.h"
#include "window/widgets/text.h"

namespace {

// An inspector with a block template and editors for some of the value types only (no
// "Frame", no "Vec2", no "float"), and a label to inspect.
const char* const kPage = R"(widget "page"
{
    objectinspector "inspector"
    {
        LeftColWidth = 70;
        RightColWidth = 90;
        widget "block_template"
        {
            Extents = {0, 0, 160, 14};
            Visible = false;
            label "classname" { }
            widget "controls" { Extents = {0, 14, 0, 0}; }
        }
        widget "editors"
        {
            propertyeditor "string" { }
            propertyeditor "int" { }
            propertyeditor "bool" { }
            propertyeditor "dword" { }
            propertyeditor "enum_JXAlign" { }
            propertyeditor "enum_JYAlign"
            {
                InVal = <>pick.SelectedItem;
                combobox "pick" { Extents = {0, 0, 90, 16}; }
            }
        }
    }
    label "subject" { Text = "hello"; }
    widget "other" { }
}
)";

// The page is loaded without being placed under the window server, so the tests drive the
// inspector through direct calls and signals rather than routed input.
class InspectorTest : public LiveEditorTest {
 protected:
  void SetUp() override {
    LiveEditorTest::SetUp();
    page_ = Load(kPage);
    ASSERT_NE(page_, nullptr);
    inspector_ = Find<JObjectInspector>("inspector");
    subject_ = Find<JLabel>("subject");
    ASSERT_NE(inspector_, nullptr);
    ASSERT_NE(subject_, nullptr);
  }
  // Looked up on every call, because inspecting another object rebuilds the blocks below this
  // container.
  JObject* Dynamic() { return Find("dynamicwidgets", inspector_); }
  // Rows are named member_type, for example "Text_string", and are searched anywhere below the
  // blocks.
  JPropertyEditor* Row(const char* name) { return Find<JPropertyEditor>(name, Dynamic()); }

  JObject* page_ = nullptr;
  JObjectInspector* inspector_ = nullptr;
  JLabel* subject_ = nullptr;
};

// The names of the object's children.
std::vector<std::string> Names(JObject* object) {
  // A null object gives an empty list.
  std::vector<std::string> names;
  for (int32_t i = 0; object && i < object->NumChildren(); ++i) names.emplace_back(object->GetChild(i)->GetName());
  return names;
}

}  // namespace

// A label gets three blocks, one per class from the root class down. Each block's top is the sum
// of the heights above it, and the inspector takes the block template's width of 160 and the
// height of all blocks together.
TEST_F(InspectorTest, OneBlockPerClassFromTheRootClassDown) {
  inspector_->Inspect(subject_);
  JObject* dynamic = Dynamic();
  ASSERT_NE(dynamic, nullptr);
  EXPECT_EQ(Names(dynamic), (std::vector<std::string>{"object", "widget", "label"}));
  float top = 0;
  for (int32_t i = 0; i < dynamic->NumChildren(); ++i) {
    auto* block = AsWidget(dynamic->GetChild(i));
    EXPECT_EQ(block->GetExtents().Top, top) << block->GetName();
    EXPECT_TRUE(block->IsVisible());
    EXPECT_EQ(Text(Find("classname", block), "Text"), block->GetName());
    top += block->GetExtents().Height;
  }
  EXPECT_EQ(inspector_->GetExtents().Width, 160.0f);
  EXPECT_EQ(inspector_->GetExtents().Height, top);
  // Each block lists its own class's members that have an editor, label then editor, each
  // editor tagged with the member's index in its class.
  JObject* controls = Find("controls", Find("label", dynamic));
  // Each member contributes a label named after it, followed by its editor named member_type.
  const std::vector<std::string> label_rows = Names(controls);
  ASSERT_GE(label_rows.size(), 4u);
  EXPECT_EQ(label_rows[0], "TextXAlign");
  EXPECT_EQ(label_rows[1], "TextXAlign_enum_JXAlign");
  EXPECT_EQ(Find("TextXAlign_enum_JXAlign", controls)->GetTag(), 0);
  EXPECT_EQ(Find("MarginX_int", controls)->GetTag(), 2);
  // No editor for "Frame": the widget block has no Extents row, and the rows close up.
  JObject* widget_controls = Find("controls", Find("widget", dynamic));
  // Members whose type has no editor get neither label nor editor. The next rows move up, so Font
  // sits one 16-pixel row below Text.
  EXPECT_EQ(Find("Extents", widget_controls), nullptr);
  auto* text_row = AsWidget(Find("Text_string", widget_controls));
  auto* font_row = AsWidget(Find("Font_string", widget_controls));
  ASSERT_NE(text_row, nullptr);
  ASSERT_NE(font_row, nullptr);
  // The editor starts at LeftColWidth 70 and is RightColWidth 90 wide, while the member's label
  // spans the full 160.
  EXPECT_EQ(text_row->GetExtents(), (Rect{70, 0, 90, 16}));
  EXPECT_EQ(font_row->GetExtents(), (Rect{70, 16, 90, 16})) << "Extents, Pivot, ... have no row";
  auto* text_label = ObjectCast<JLabel>(Find("Text", widget_controls));
  ASSERT_NE(text_label, nullptr);
  EXPECT_EQ(text_label->GetExtents(), (Rect{0, 0, 160, 16}));
  EXPECT_EQ(text_label->BgColor(), 0x55333333u) << "the first row is odd";
  // The second row takes the other of the two alternating colours.
  EXPECT_EQ(AsWidget(Find("Font", widget_controls))->BgColor(), 0xaaffffffu);
}

// Setting InVal writes the member at once. A member changed without a signal reaches the row only
// when the row is drawn.
TEST_F(InspectorTest, ARowAndItsMemberFollowEachOther) {
  inspector_->Inspect(subject_);
  JPropertyEditor* text = Row("Text_string");
  ASSERT_NE(text, nullptr);
  subject_->Emit("Text");
  EXPECT_STREQ(text->GetOutVal(), "hello");
  EXPECT_STREQ(text->GetInVal(), "hello");
  text->SetInVal("edited");  // as a display widget would
  EXPECT_STREQ(subject_->GetText(), "edited");
  subject_->SetText("from the page");  // no emission: the row pulls it when drawn
  text->PreRender();
  EXPECT_STREQ(text->GetInVal(), "from the page");
  // An enumeration shows the index and writes the name.
  JPropertyEditor* align = Row("TextXAlign_enum_JXAlign");
  ASSERT_NE(align, nullptr);
  EXPECT_EQ(align->GetEnumList().size(), 6u);
  EXPECT_STREQ(align->GetInVal(), "0");
  align->SetInVal("3");
  EXPECT_EQ(Text(subject_, "TextXAlign"), "Right");
  subject_->SetMemberText("TextXAlign", "Center");
  subject_->Emit("TextXAlign");
  EXPECT_STREQ(align->GetInVal(), "2");
}

// "linear" matches "Linear" at index 1. An index outside the list, "7", passes through unchanged,
// and so does any value once the list is empty.
TEST_F(InspectorTest, PropertyEditorTranslatesEnumerationNames) {
  auto* cell = Find<JPropertyEditor>("editors.string", inspector_);
  ASSERT_NE(cell, nullptr);
  cell->SetEnumList({"None", "Linear"});
  cell->SetOutVal("linear");
  EXPECT_STREQ(cell->GetOutVal(), "1");
  EXPECT_STREQ(cell->GetInVal(), "1");
  cell->SetInVal("0");
  EXPECT_STREQ(cell->GetOutVal(), "None");
  cell->SetInVal("7");
  EXPECT_STREQ(cell->GetOutVal(), "7");
  cell->SetEnumList({});
  cell->SetInVal("1");
  EXPECT_STREQ(cell->GetOutVal(), "1");
}

// Inspect ignores objects inside the inspector's own blocks and keeps the current subject.
TEST_F(InspectorTest, TheInspectorIgnoresItsOwnRowsAndUnknownPaths) {
  inspector_->Inspect(subject_);
  JObject* dynamic = Dynamic();
  JObject* block = dynamic->GetChild(0);
  JObject* deep = Row("Text_string");
  for (JObject* own : {dynamic, block, deep}) {
    inspector_->Inspect(own);
    EXPECT_EQ(inspector_->GetObject(), subject_) << own->GetName();
  }
  // An unknown path returns false and leaves the subject in place.
  EXPECT_FALSE(inspector_->SetMemberText("Object", "no_such_object"));
  EXPECT_EQ(inspector_->GetObject(), subject_);
  ASSERT_TRUE(inspector_->SetMemberText("Object", "other"));
  // The plain widget "other" has only the object and widget blocks.
  EXPECT_EQ(Names(Dynamic()), (std::vector<std::string>{"object", "widget"}));
  EXPECT_EQ(Text(inspector_, "Object"), "page.other");
  inspector_->Inspect(nullptr);
  EXPECT_EQ(Dynamic()->NumChildren(), 0);
}

// Connecting OutVal to Object makes an edit in the row switch the inspected object while the row's
// own signal is still being delivered.
TEST_F(InspectorTest, RowsThatGoUnderTheirOwnSignalLiveUntilTheNextVisit) {
  inspector_->Inspect(subject_);
  JPropertyEditor* text = Row("Text_string");
  ASSERT_NE(text, nullptr);
  // The row's value also names the object to inspect next.
  ASSERT_TRUE(g_signal_interface->Connect(text, "OutVal", inspector_, "Object"));
  const WeakHandle row(text);
  text->SetInVal("page.other");
  EXPECT_EQ(inspector_->GetObject(), Find("other"));
  ASSERT_NE(row.Get(), nullptr) << "still alive after its emission";
  // The row has already left the inspector; it lives on only until the next visit.
  EXPECT_EQ(row.Get()->GetParent() ? row.Get()->IsDescendantOf(inspector_) : false, false);
  inspector_->PreRender();
  EXPECT_EQ(row.Get(), nullptr);
}

// The member is written to the stream as the object's path text, "page.subject", and read back
// into the same object.
TEST_F(InspectorTest, AnObjectReferenceTravelsAsAPathNeverAsAnAddress) {
  inspector_->Inspect(subject_);
  MemOutStream out;
  const Member* member = Registry().FindMember("objectinspector", "Object");
  ASSERT_NE(member, nullptr);
  ASSERT_GT(member->WriteBinary(inspector_, out), 0);
  out.Flush();
  const std::string bytes(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  EXPECT_NE(bytes.find("page.subject"), std::string::npos);
  inspector_->Inspect(nullptr);
  MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  // The read consumes every byte that was written.
  EXPECT_EQ(member->ReadBinary(inspector_, in), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(inspector_->GetObject(), subject_);
  // A path that names nothing sets nothing.
  const std::string stranger = std::string("\x05\x00\x00\x00", 4) + "bogus";
  MemInStream bad(stranger.data(), static_cast<int32_t>(stranger.size()));
  inspector_->Inspect(nullptr);
  // The read still consumes input, but because the path names no object, the inspector is left
  // with nothing.
  EXPECT_GT(member->ReadBinary(inspector_, bad), 0);
  EXPECT_EQ(inspector_->GetObject(), nullptr);
}

// The row is built from the "enum_JYAlign" template, whose combo box made its own thumb and list
// when the row was initialised.
TEST_F(InspectorTest, ARowIsAnInitialisedCopyOfItsTemplate) {
  inspector_->Inspect(subject_);
  auto* row = Row("TextYAlign_enum_JYAlign");
  ASSERT_NE(row, nullptr);
  auto* pick = Find<JComboBox>("pick", row);
  ASSERT_NE(pick, nullptr);
  ASSERT_NE(pick->Thumb(), nullptr) << "the combo box set itself up";
  ASSERT_NE(pick->List(), nullptr);
  pick->List()->SetMemberText("Strings", R"({ "None", "Top", "Center", "Bottom" })");
  pick->List()->SetVisible(false);
  pick->Thumb()->Press();
  pick->Thumb()->Unpress();
  EXPECT_TRUE(pick->GetDropVisible()) << "its thumb opens its list";
  // The item chosen in the list reaches the member as its name.
  pick->List()->SetSelectedItem(3);
  pick->DropUp();
  EXPECT_EQ(Text(subject_, "TextYAlign"), "Bottom");
  EXPECT_FALSE(pick->GetDropVisible());
}

// The Object member is named in the file before the tree is initialised, and the rows still exist
// as soon as Load has run InitTree.
TEST_F(InspectorTest, AnObjectNamedBeforeInitialisationGetsItsRows) {
  JObject* sheet = Load(R"(widget "sheet"
{
    label "topic" { Text = "x"; }
    objectinspector "watcher"
    {
        Object = "topic";
        widget "block_template" { widget "controls" { } }
        widget "editors" { propertyeditor "string" { } }
    }
})");
  ASSERT_NE(sheet, nullptr);
  auto* watcher = Find<JObjectInspector>("watcher", sheet);
  ASSERT_NE(watcher, nullptr);
  EXPECT_EQ(watcher->GetObject(), Find("topic", sheet));
  EXPECT_EQ(Names(Find("dynamicwidgets", watcher)), (std::vector<std::string>{"object", "widget", "label"}));
}
