// The bundled editor object file: its page's object tree drives the inspector, a row edits a
// member of the page, a gizmo dragged through the window server moves a widget and the
// inspector follows, Delete removes what was chosen last, and the selected page saves; an
// author's page put into the editor's page saves as its author wrote it, not at the editor's
// size.
#include <gtest/gtest.h>

#include <string>

#include "core/files/file_server.h"
#include "core/objects/weak_handle.h"
#include "platform/window/virtual_keys.h"
#include "scene/scene_module.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "tools/bounds/bounds_editor.h"
#include "tools/inspector/inspector.h"
#include "tools/inspector/inspector_fixture.h"
#include "tools/tree/object_tree.h"
#include "window/widgets/text.h"

namespace {

class EditorFileTest : public LiveEditorTest {
 protected:
  void SetUp() override {
    LiveEditorTest::SetUp();
    RegisterSceneModule();
    files_ = Keep(new JFileServer);
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    editor_ = Keep(persist_->Load("editor", nullptr));
    ASSERT_NE(editor_, nullptr);
    server_->AddChild(editor_);
    editor_->InitTree();
    tree_ = Find<JObjectTree>("tree", editor_);
    inspector_ = Find<JObjectInspector>("inspector", editor_);
    ASSERT_NE(tree_, nullptr);
    ASSERT_NE(inspector_, nullptr);
    RealignAll(editor_);
  }
  // As the GUI pass does every frame.
  static void RealignAll(JObject* object) {
    if (JWidget* widget = AsWidget(object)) widget->Realign();
    for (int32_t i = 0; i < object->NumChildren(); ++i) RealignAll(object->GetChild(i));
  }
  void ClickNode(const char* name) {
    Rect box;
    bool found = false;
    tree_->VisitNodes([&](JObject* node, const Rect& r, bool) {
      if (!node->Name().EqualsNoCase(name)) return false;
      box = r, found = true;
      return true;
    });
    ASSERT_TRUE(found) << name << " is not shown in the tree";
    Mouse(kMouseDown, box.Left + 5, box.Top + 5);
    Mouse(kMouseUp, box.Left + 5, box.Top + 5);
  }
  // The inspector's row for the member, after one frame's pull.
  JPropertyEditor* Row(const char* name) {
    auto* row = Find<JPropertyEditor>(name, Find("dynamicwidgets", inspector_));
    if (row) row->PreRender();
    return row;
  }

  JFileServer* files_ = nullptr;
  JObject* editor_ = nullptr;
  JObjectTree* tree_ = nullptr;
  JObjectInspector* inspector_ = nullptr;
};

}  // namespace

TEST_F(EditorFileTest, ATreeSelectionShowsItsMembersInTheInspector) {
  ASSERT_STREQ(tree_->GetRootPath(), "demo_page");
  ClickNode("demo_page");
  ClickNode("greeting");
  auto* greeting = Find<JLabel>("greeting", editor_);
  ASSERT_EQ(inspector_->GetObject(), greeting);
  JPropertyEditor* text = Row("Text_string");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->GetOutVal(), "Hello");
  auto* box = Find<JWidget>("box", text);
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->GetText(), "Hello") << "the row's edit box shows it";
  EXPECT_NE(Row("MarginX_int"), nullptr) << "the label's own block";
  EXPECT_NE(Row("Extents_Frame"), nullptr) << "the widget's block";
  // Typed into the row's edit box and confirmed: the page's label changes.
  box->SetText("Bye");
  box->Emit("Text");
  EXPECT_STREQ(greeting->GetText(), "Bye");
}

TEST_F(EditorFileTest, DraggingAGizmoMovesTheWidgetAndTheInspectorFollows) {
  auto* ok = Find<JWidget>("ok", editor_);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(Find("ok_widget_editor", Find<JBoundsEditor>("gizmos", editor_)), nullptr);
  Mouse(kMouseDown, 20, 72);  // on the button's left edge
  Mouse(kMouseMove, 20, 75);
  Mouse(kMouseMove, 50, 95);
  Mouse(kMouseUp, 50, 95);
  EXPECT_EQ(ok->GetAbsoluteExtents(), (Rect{50, 80, 80, 24}));
  ClickNode("demo_page");
  ClickNode("ok");
  ASSERT_EQ(inspector_->GetObject(), ok);
  JPropertyEditor* extents = Row("Extents_Frame");
  ASSERT_NE(extents, nullptr);
  EXPECT_STREQ(extents->GetOutVal(), "{ 50, 80, 80, 24 }");
}

TEST_F(EditorFileTest, DeleteActsOnWhatTheAuthorChoseLast) {
  const WeakHandle route(Find("route", editor_));  // a wrong Delete would take it
  ASSERT_NE(route.Get(), nullptr);
  ClickNode("demo_page");
  ClickNode("route");
  ASSERT_EQ(tree_->GetSelected(), route.Get());
  const auto delete_key = [this] {
    KeyEvent key;
    key.type = kKeyDown, key.virtual_key = platform::kVkDelete;
    server_->RouteKey(&key);
  };
  // A click on the path gizmo's first point, then Delete: the point goes, the path stays.
  Mouse(kMouseDown, 40, 200);
  Mouse(kMouseUp, 40, 200);
  delete_key();
  ASSERT_NE(route.Get(), nullptr) << "the path stays";
  EXPECT_EQ(Text(route.Get(), "Path"), "{{200, 240}, {320, 400}}");
  EXPECT_EQ(tree_->GetSelected(), route.Get());
  // A click in the tree, then Delete: the tree's selection goes, the path keeps its points.
  ClickNode("greeting");
  delete_key();
  EXPECT_EQ(Find("greeting", editor_), nullptr);
  ASSERT_NE(route.Get(), nullptr);
  EXPECT_EQ(Text(route.Get(), "Path"), "{{200, 240}, {320, 400}}");
}

// Delete on the node the inspector shows: at the next frame the inspector shows nothing and
// edits nothing, whether the object died or something still holds it out of the tree.
TEST_F(EditorFileTest, AnObjectDeletedInTheTreeLeavesTheInspector) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held elsewhere" : "gone");
    ClickNode("demo_page");
    ClickNode(held ? "ok" : "greeting");
    JObject* shown = inspector_->GetObject();
    ASSERT_NE(shown, nullptr);
    const WeakHandle object(shown);
    if (held) shown->AddRef();
    KeyEvent key;
    key.type = kKeyDown, key.virtual_key = platform::kVkDelete;
    server_->RouteKey(&key);
    ASSERT_EQ(object.Get() != nullptr, held);
    server_->UpdateGui();
    EXPECT_EQ(inspector_->GetObject(), nullptr);
    server_->UpdateGui();  // the rows that went are destroyed at the next visit
    EXPECT_EQ(Find("dynamicwidgets", inspector_)->NumChildren(), 0);
    if (held) object.Get()->Release();
    ClickNode("demo_page");
    EXPECT_EQ(inspector_->GetObject(), Find("demo_page", editor_)) << "what is chosen next shows";
    EXPECT_GT(Find("dynamicwidgets", inspector_)->NumChildren(), 0);
  }
}

TEST_F(EditorFileTest, TheSelectedPageSaves) {
  TempFolder folder;
  ScriptedDialogs dialogs;
  dialogs.answer = platform::DialogAnswer::kAccepted;
  dialogs.path_answer = folder.Native("page");
  ClickNode("demo_page");
  Find("save", editor_)->Emit("Unpress");
  const std::string saved = folder.ReadFile("page.tjml");
  EXPECT_NE(saved.find("\"greeting\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"route\""), std::string::npos);
  EXPECT_EQ(saved.find("\"tree\""), std::string::npos) << "the page alone";
}

// The author's page in place of the demo's widgets, as the README tells: the editor's page is
// 400 by 600, the page and its backdrop cover it there. Saved, the page keeps what its file
// gave: nothing of the editor's size where it covers its parent, its own extents elsewhere.
TEST_F(EditorFileTest, AnAuthorsPageSavesWithoutTheEditorsSize) {
  TempFolder folder;
  folder.WriteFile("media/hall.tjml",
                   "// The hall: the whole window in the game.\n"
                   "dialog \"hall\"\n"
                   "{\n"
                   "    XAlign = Parent;\n"
                   "    YAlign = Parent;\n"
                   "    picture \"backdrop\" { XAlign = Parent; YAlign = Parent; }\n"
                   "    label \"sign\" { Extents = {20, 30, 200, 20}; Text = \"Hall\"; }\n"
                   "    widget \"strip\" { XAlign = Parent; Extents = {0, 500, 0, 40}; }\n"
                   "}\n");
  ASSERT_TRUE(files_->AddSearchPath(folder.Native("media").c_str()));
  JObject* demo_page = Find("demo_page", editor_);
  ASSERT_NE(demo_page, nullptr);
  demo_page->RemoveAllChildren();
  JObject* hall = persist_->Load("hall", nullptr);
  ASSERT_NE(hall, nullptr);
  demo_page->AddChild(hall);
  hall->InitTree();
  RealignAll(editor_);
  ASSERT_EQ(AsWidget(hall)->GetExtents().Width, 400.0f) << "the page covers the editor's page";
  ScriptedDialogs dialogs;
  dialogs.answer = platform::DialogAnswer::kAccepted;
  dialogs.path_answer = folder.Native("media/hall");
  ClickNode("demo_page");
  ClickNode("hall");
  Find("save", editor_)->Emit("Unpress");
  const std::string saved = folder.ReadFile("media/hall.tjml");
  EXPECT_EQ(saved.find("400"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("600"), std::string::npos) << saved;
  // Only the sign and the strip give extents: the sign its own, the strip its top and height.
  size_t extents = 0;
  for (size_t at = saved.find("extents"); at != std::string::npos; at = saved.find("extents", at + 1)) ++extents;
  EXPECT_EQ(extents, 2u) << saved;
  EXPECT_NE(saved.find("= { 20, 30, 200, 20 };"), std::string::npos) << saved;
  EXPECT_NE(saved.find("= { 0, 500, 0, 40 };"), std::string::npos) << saved;
  EXPECT_NE(folder.ReadFile("media/hall.tjml.bak").find("// The hall"), std::string::npos) << "the old file kept";
  EXPECT_EQ(AsWidget(hall)->GetExtents().Width, 400.0f) << "the editor's page is as it was";
  // Loaded again, the page is the page that was saved.
  JObject* again = persist_->Load("hall", nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(AsWidget(Find("sign", again))->GetExtents().Width, 200.0f);
  DestroyIfUnheld(again);
}
