// List boxes (items cloned from a template, layout, selection by the mouse, drawing), combo
// boxes opened and closed through their thumb and list, widget references and the string
// selector, with the real signal and persist servers (items are cloned through object
// records, the combo box's parts are joined by connections) and a window server for focus.
#include "window/widgets/lists.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/members/member_binders.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "support/log_capture.h"
#include "window/dialogs/dialog.h"
#include "window/widgets/widget_set_fixture.h"
#include "window/server/window_server.h"

namespace {

using Names = std::vector<std::string>;

// Notes the signals it hears: the member connected to its method HeardN is named labels[N].
class Probe : public JObject {
  ENGINE_CLASS(Probe)
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindMethod(info, "Heard0", &Probe::Heard0);
    BindMethod(info, "Heard1", &Probe::Heard1);
  }
  void Heard0() { heard.push_back(labels[0]); }
  void Heard1() { heard.push_back(labels[1]); }
  std::string labels[2];
  Names heard;
};

// An item widget that counts its hooks.
class CountingItem : public JWidget {
  ENGINE_CLASS(CountingItem)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("widget"); }
  void PreRender() override { ++pre; }
  void PostRender() override { ++post; }
  inline static int pre = 0, post = 0;
};

class ListTest : public WidgetSetTest {
 protected:
  void SetUp() override {
    WidgetSetTest::SetUp();
    RegisterClassOf<JSignalServer>("JSignalServer");
    RegisterClassOf<JPersistServer>("JPersistServer");
    RegisterClassOf<CountingItem>("CountingItem");
    RegisterClassOf<Probe>("Probe");
    Hold(new JSignalServer);
    Hold(new JPersistServer);
    Hold(server = static_cast<JWindowServer*>(Registry().CreateObject("windowserver")));
    probe = new Probe;
    Hold(probe);
    CountingItem::pre = CountingItem::post = 0;
  }
  void TearDown() override {
    root->RemoveAllChildren();
    for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->Release();
    WidgetSetTest::TearDown();
  }
  void Hold(JObject* object) {
    object->AddRef();
    held.push_back(object);
  }
  void Listen(JObject* source, std::initializer_list<const char*> members) {
    int n = 0;
    for (const char* member : members) {
      probe->labels[n] = std::string(source->GetName()) + " " + member;
      ASSERT_TRUE(g_signal_interface->Connect(source, member, probe, n == 0 ? "Heard0" : "Heard1"));
      ++n;
    }
  }
  JListBox* List(const Rect& extents, int32_t items) {
    JListBox* list = Make<JListBox>("list", extents);
    list->SetNumItems(items);
    return list;
  }
  JWidget* Item(JListBox* list, int32_t i) { return AsWidget(list->GetChild(i)); }
  // A combo box at (100, 100), 120 x 20, of three items under the window server, closed.
  JComboBox* RoutedCombo() {
    JComboBox* combo = Make<JComboBox>("combo", {100, 100, 120, 20}, server);
    combo->InitTree();
    combo->List()->SetMemberText("Strings", "{ \"Low\", \"Medium\", \"High\" }");
    combo->List()->SetVisible(false);
    return combo;
  }
  // A left-button event through the window server's routing.
  void Route(int32_t type, int32_t x, int32_t y) {
    MouseEvent event;
    event.type = type, event.button = kMouseLeft, event.x = x, event.y = y;
    server->RouteMouse(&event);
  }

  std::vector<JObject*> held;
  JWindowServer* server = nullptr;
  Probe* probe = nullptr;
};

}  // namespace

TEST_F(ListTest, ItemsWithoutATemplateAreHiddenLabelsStackedByTheFontHeight) {
  JListBox* list = List({30, 40, 100, 80}, 3);
  ASSERT_EQ(list->GetNumItems(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    JWidget* item = Item(list, i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetName(), "Item" + std::to_string(i));
    EXPECT_STREQ(item->GetClassName(), "label");
    EXPECT_STREQ(item->GetText(), "listbox item");
    EXPECT_EQ(item->GetTag(), i);
    EXPECT_FALSE(item->IsVisible());
    EXPECT_EQ(item->GetExtents(), (Rect{0, 12.0f * static_cast<float>(i), 100, 12})) << "inside the list";
  }
  JObject* first = list->GetChild(0);
  list->SetNumItems(3);
  EXPECT_EQ(list->GetChild(0), first) << "the same count keeps the items";
  // A file's count is bounded: two billion items make no more widgets than kMaxItems.
  ASSERT_TRUE(list->SetMemberText("NumItems", "2000000000"));
  EXPECT_EQ(list->GetNumItems(), JListBox::kMaxItems);

  ASSERT_TRUE(list->SetMemberText("Strings", "{ \"New game\", \"Load\" }"));
  ASSERT_EQ(list->GetNumItems(), 2);
  EXPECT_STREQ(Item(list, 1)->GetText(), "Load");
  InlineString strings;
  ASSERT_TRUE(list->GetMemberText("Strings", strings));
  EXPECT_STREQ(strings.c_str(), "{  }");
}

TEST_F(ListTest, ATemplateIsClonedWithItsSubtreeAndReplacingItGivesTheOldOneBack) {
  JWidget* rows = Make<JWidget>("rows", {});
  JWidget* row = Make<JWidget>("Row", {0, 0, 0, 20}, rows);
  Make<JWidget>("icon", {2, 2, 16, 16}, row);
  JListBox* list = Make<JListBox>("list", {0, 0, 100, 80});
  list->InitTree();  // no "Template" anywhere: a label of its own
  WeakHandle made(list->Template());
  ASSERT_FALSE(made.IsEmpty());
  EXPECT_EQ(made.Get()->GetParent(), nullptr);
  list->InitTree();
  EXPECT_EQ(list->Template(), made.Get()) << "initialised again, it keeps the label it made";
  const int32_t row_count = row->RefCount();

  list->SetTemplate("Row");
  EXPECT_TRUE(made.IsEmpty()) << "the label it made is released";
  EXPECT_EQ(list->Template(), row);
  EXPECT_EQ(row->RefCount(), row_count + 1);
  list->SetTemplate("Row");
  EXPECT_EQ(row->RefCount(), row_count + 1) << "the same template is counted once";
  list->SetNumItems(2);
  ASSERT_EQ(list->GetNumItems(), 2);
  EXPECT_EQ(Item(list, 1)->GetExtents(), (Rect{0, 20, 100, 20})) << "a zero width takes the list's";
  EXPECT_EQ(list->GetChild(1)->GetChild(0)->GetTag(), 1) << "the tag reaches the item's subtree";
  list->SetTemplate("nothing");
  EXPECT_EQ(row->RefCount(), row_count);
}

TEST_F(ListTest, AClickSelectsTheItemUnderThePointer) {
  JListBox* list = List({10, 10, 100, 36}, 3);
  Listen(list, {"ChangeSelection", "SelectedItem"});
  EXPECT_TRUE(Send(list, kMouseDown, 50, 10 + 12 + 5));
  EXPECT_EQ(list->GetSelectedItem(), 1);
  EXPECT_EQ(probe->heard, (Names{"list ChangeSelection", "list SelectedItem"}));

  probe->heard.clear();
  list->SetSelectedItem(7);
  list->SetSelectedItem(-1);
  EXPECT_EQ(list->GetSelectedItem(), 1);
  EXPECT_TRUE(probe->heard.empty()) << "an index out of range is ignored";

  list->SetMemberText("SelectOnHover", "true");
  EXPECT_TRUE(Send(list, kMouseMove, 50, 10 + 24 + 5, kMouseNone));
  EXPECT_EQ(list->GetSelectedItem(), 2);
  EXPECT_TRUE(probe->heard.empty()) << "hovering selects without emitting";
  list->SetMemberText("Selectable", "false");
  EXPECT_FALSE(Send(list, kMouseDown, 50, 15));
  EXPECT_EQ(list->GetSelectedItem(), 2);
}

TEST_F(ListTest, DrawingSkipsItemsOutsideTheListAndEveryDrawnItemGetsBothHooks) {
  Make<CountingItem>("Template", {0, 0, 0, 20});
  JListBox* list = Make<JListBox>("list", {0, 0, 100, 50});
  list->SetNumItems(4);  // at 0, 20, 40 and 60: the last lies below the list
  list->SetSelectedItem(1);
  list->Draw();
  EXPECT_EQ(CountingItem::pre, 3);
  EXPECT_EQ(CountingItem::post, 3);
  EXPECT_EQ(draw.Calls().back(), "FillRect 0 20 100 20 552222ff") << "the selection is filled last";
}

TEST_F(ListTest, OnlyItemsThatOverlapTheListAreDrawnNotThoseTouchingItsEdge) {
  Make<CountingItem>("Template", {0, 0, 0, 20});
  for (const auto& [height, drawn] : {std::pair{40.0f, 2}, {41.0f, 3}, {60.0f, 3}}) {
    JListBox* list = Make<JListBox>("list", {0, 100, 100, height});
    list->SetNumItems(4);  // at 0, 20, 40 and 60 in the list
    CountingItem::pre = 0;
    list->Draw();
    EXPECT_EQ(CountingItem::pre, drawn) << "a list " << height << " high";
    root->RemoveChild(list);
  }
}

TEST_F(ListTest, AComboBoxOpensOnAClickAndClosesOnAPick) {
  JComboBox* combo = Make<JComboBox>("combo", {100, 100, 120, 20});
  combo->InitTree();
  combo->InitTree();  // initialised again, as a reload does: still one click to open
  JListBox* list = combo->List();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(combo->Thumb(), nullptr);
  EXPECT_EQ(combo->Thumb()->GetExtents(), (Rect{100, 0, 20, 20})) << "a square thumb at the right end";
  EXPECT_EQ(list->GetExtents(), (Rect{0, 20, 120, 100}));
  list->SetMemberText("Strings", "{ \"Low\", \"Medium\", \"High\" }");
  list->SetVisible(false);
  Listen(combo, {"SelectedItem"});

  Click(combo, 110, 110);
  EXPECT_TRUE(list->IsVisible());
  EXPECT_EQ(server->GetFocusWidget(), combo);
  EXPECT_EQ(server->GetCaptureWidget(), list);
  combo->Draw();
  EXPECT_TRUE(list->IsVisible()) << "still open while focused";

  Send(list, kMouseDown, 150, 100 + 20 + 12 * 2 + 3);
  EXPECT_FALSE(list->IsVisible());
  EXPECT_EQ(combo->GetSelectedItem(), 2);
  EXPECT_EQ(probe->heard, (Names{"combo SelectedItem"}));
  EXPECT_EQ(server->GetFocusWidget(), nullptr);
  EXPECT_EQ(server->GetCaptureWidget(), nullptr);

  draw.calls.clear();
  combo->Draw();  // the chosen item shows over the box itself
  EXPECT_EQ(draw.Count("DrawText 103 100 -1 High ffffffff 12 -1 0"), 1);

  // A selection beyond its items (a value it is connected to) is kept, shows none of them,
  // and is not put back to the last item at the next frames.
  combo->SetSelectedItem(3);
  probe->heard.clear();
  draw.calls.clear();
  combo->Draw();
  combo->Draw();
  EXPECT_EQ(combo->GetSelectedItem(), 3);
  EXPECT_EQ(draw.Count("DrawText 103 100 -1 High ffffffff 12 -1 0"), 0);
  EXPECT_TRUE(probe->heard.empty()) << "nothing said at the frames";
  // Opened and closed again without a pick, it still is.
  Click(combo, 110, 110);
  ASSERT_TRUE(list->IsVisible());
  combo->SetFocus(false);
  EXPECT_FALSE(list->IsVisible());
  draw.calls.clear();
  combo->Draw();
  combo->Draw();
  EXPECT_EQ(combo->GetSelectedItem(), 3);
  EXPECT_EQ(draw.Count("DrawText 103 100 -1 High ffffffff 12 -1 0"), 0);
}

// A combo box written without its list (an inspector row's template) gets one from its
// initialisation, closed, so the first click on its thumb opens it; a list written in the
// file keeps the visibility it was given, and initialising again leaves an open list open.
TEST_F(ListTest, AComboBoxListMadeByItsInitialisationStartsClosed) {
  JComboBox* combo = Make<JComboBox>("combo", {100, 100, 120, 20}, server);
  combo->InitTree();
  JListBox* list = combo->List();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->IsVisible());
  EXPECT_FALSE(combo->GetDropVisible());
  list->SetMemberText("Strings", "{ \"Low\", \"Medium\" }");
  Route(kMouseDown, 210, 110);
  Route(kMouseUp, 210, 110);
  EXPECT_TRUE(list->IsVisible()) << "the first click on the thumb opens it";
  combo->InitTree();
  EXPECT_TRUE(list->IsVisible()) << "a list that was there is left as it is";

  JComboBox* written = Make<JComboBox>("written", {0, 0, 120, 20});
  Make<JListBox>("DropList", {}, written);
  written->InitTree();
  EXPECT_TRUE(written->List()->IsVisible()) << "as its file gave it";
}

TEST_F(ListTest, AComboBoxThatLosesTheFocusClosesWithoutChangingItsSelection) {
  JComboBox* combo = Make<JComboBox>("combo", {0, 0, 120, 20});
  JWidget* other = Make<JWidget>("other", {0, 200, 50, 50});
  other->SetMemberText("Focusable", "true");
  combo->InitTree();
  JListBox* list = combo->List();
  list->SetMemberText("Strings", "{ \"a\", \"b\" }");
  combo->SetSelectedItem(0);
  list->SetVisible(false);
  combo->DropDown();
  ASSERT_TRUE(list->IsVisible());
  other->SetFocus(true);  // a click elsewhere
  EXPECT_FALSE(list->IsVisible());
  combo->Draw();
  EXPECT_EQ(combo->GetSelectedItem(), 0);
  EXPECT_EQ(list->GetSelectedItem(), 0);
}

TEST_F(ListTest, AWidgetReferenceDrawsItsWidgetAndFindsANewOneOfTheName) {
  JWidget* page = Make<JWidget>("page", {});
  Make<CountingItem>("shared", {}, page);
  JWidgetRef* ref = Make<JWidgetRef>("ref", {});
  ref->SetWidget("shared");
  ref->PreRender();
  EXPECT_EQ(CountingItem::pre, 1);
  page->RemoveAllChildren();
  ref->PreRender();
  Make<CountingItem>("shared", {}, page);
  ref->PreRender();  // looked up again
  ref->PreRender();
  EXPECT_EQ(CountingItem::pre, 2);
}

TEST_F(ListTest, AWidgetReferenceToItselfOrAnAncestorDrawsNothingAndSaysSoOnce) {
  LogCapture log;
  JWidget* outer = Make<CountingItem>("outer", {0, 0, 100, 100});
  JWidgetRef* ref = Make<JWidgetRef>("ref", {}, outer);
  ref->SetWidget("outer");
  ref->PreRender();
  ref->PreRender();
  EXPECT_EQ(CountingItem::pre, 0);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("the widget <outer> holds the reference itself"));
  MouseEvent event;
  event.type = kMouseDown, event.button = kMouseLeft, event.x = 5, event.y = 5;
  ref->OnMouse(&event);
  EXPECT_FALSE(event.handled);
}

TEST_F(ListTest, AStringSelectorKeepsACopyOfItsItems) {
  auto* selector = static_cast<JStringSelector*>(Registry().CreateObject("stringselector"));
  ASSERT_NE(selector, nullptr);
  Hold(selector);
  ASSERT_TRUE(selector->SetMemberText("Items", "{ \"one\", \"two\" }"));
  EXPECT_EQ(selector->GetItems().size(), 2u);
  EXPECT_EQ(selector->GetSelectedItemIdx(), -1);
  EXPECT_FALSE(selector->SetMemberText("SelectedItemIdx", "1")) << "read-only";
  InlineString text;
  ASSERT_TRUE(selector->GetMemberText("CanSelectNext", text));
  EXPECT_STREQ(text.c_str(), "true");
}

TEST_F(ListTest, AComboBoxWorksThroughTheWindowServersRouting) {
  JComboBox* combo = RoutedCombo();
  JListBox* list = combo->List();
  for (int32_t x : {150, 215}) {  // on the box, then on its thumb
    Route(kMouseDown, x, 110);
    Route(kMouseUp, x, 110);
    EXPECT_TRUE(list->IsVisible()) << "opened by a click at " << x;
    Route(kMouseDown, 150, 120 + 12 + 5);  // Medium
    Route(kMouseUp, 150, 120 + 12 + 5);
    EXPECT_FALSE(list->IsVisible());
    EXPECT_EQ(combo->GetSelectedItem(), 1);
  }
  server->RemoveChild(combo);
}

// An open list that loses the pointer without a press beside it closes without choosing,
// whichever way it loses it: the panel it lies on is hidden, a page shows, another widget
// takes the pointer. A press beside it then reaches what lies there, and a click opens it again.
TEST_F(ListTest, AnOpenListThatLosesThePointerClosesWithoutChoosing) {
  JWidget* panel = Make<JWidget>("panel", {0, 0, 400, 300}, server);
  JComboBox* combo = Make<JComboBox>("combo", {100, 100, 120, 20}, panel);
  combo->InitTree();
  combo->List()->SetMemberText("Strings", "{ \"Low\", \"Medium\", \"High\" }");
  combo->List()->SetVisible(false);
  combo->SetSelectedItem(0);
  JListBox* list = combo->List();
  JButton* quit = Make<JButton>("quit", {0, 0, 50, 20}, panel);
  JDialog* page = Make<JDialog>("page", {300, 300, 100, 100}, server);
  page->SetVisible(false);
  probe->labels[0] = "quit Unpress", probe->labels[1] = "list ChangeSelection";
  ASSERT_TRUE(g_signal_interface->Connect(quit, "Unpress", probe, "Heard0"));
  ASSERT_TRUE(g_signal_interface->Connect(list, "ChangeSelection", probe, "Heard1"));
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"its panel is hidden", [&] {
         panel->SetVisible(false);
         server->UpdateGui();
         panel->SetVisible(true);
       }},
      {"a page shows", [&] {
         page->Show();
         page->Close();
       }},
      {"another widget takes the pointer", [&] { quit->SetCapture(true); }},
  };
  for (const auto& [way, lose] : ways) {
    SCOPED_TRACE(way);
    Route(kMouseDown, 150, 110);
    Route(kMouseUp, 150, 110);
    ASSERT_TRUE(list->IsVisible());
    ASSERT_EQ(server->GetCaptureWidget(), list);
    probe->heard.clear();
    lose();
    quit->SetCapture(false);
    EXPECT_FALSE(list->IsVisible());
    EXPECT_NE(server->GetCaptureWidget(), list);
    combo->Draw();
    EXPECT_EQ(combo->GetSelectedItem(), 0) << "nothing chosen";
    Route(kMouseDown, 10, 10);
    Route(kMouseUp, 10, 10);
    EXPECT_EQ(probe->heard, (Names{"quit Unpress"})) << "the press beside it reaches the button";
  }
  server->RemoveChild(page);
  server->RemoveChild(panel);
}

// A press outside the open list closes it without choosing and goes on to the widget under
// the pointer; on the combo box itself (its thumb above all) it closes the list and no more.
TEST_F(ListTest, AComboBoxClosesOnAPressElsewhereAndThatPressReachesItsWidget) {
  JComboBox* combo = RoutedCombo();
  JButton* quit = Make<JButton>("quit", {0, 0, 50, 20}, server);
  JListBox* list = combo->List();
  combo->SetSelectedItem(0);
  probe->labels[0] = "quit Unpress", probe->labels[1] = "list ChangeSelection";
  ASSERT_TRUE(g_signal_interface->Connect(quit, "Unpress", probe, "Heard0"));
  ASSERT_TRUE(g_signal_interface->Connect(list, "ChangeSelection", probe, "Heard1"));
  const auto click = [&](int32_t x, int32_t y) {
    Route(kMouseDown, x, y);
    Route(kMouseUp, x, y);
  };
  const struct {
    const char* where;
    int32_t x, y;
    Names heard;
  } cases[] = {{"on another button", 10, 10, {"quit Unpress"}}, {"on the thumb", 215, 110, {}},
               {"on the box", 150, 110, {}}, {"on nothing", 400, 400, {}}};
  for (const auto& c : cases) {
    click(150, 110);
    ASSERT_TRUE(list->IsVisible()) << c.where;
    ASSERT_EQ(server->GetCaptureWidget(), list) << c.where;
    probe->heard.clear();
    click(c.x, c.y);
    combo->Draw();
    EXPECT_FALSE(list->IsVisible()) << c.where;
    EXPECT_EQ(probe->heard, c.heard) << c.where << ": no choice is made";
    EXPECT_EQ(combo->GetSelectedItem(), 0) << c.where;
    EXPECT_EQ(server->GetCaptureWidget(), nullptr) << c.where;
  }
  server->RemoveChild(quit);
  server->RemoveChild(combo);
}
