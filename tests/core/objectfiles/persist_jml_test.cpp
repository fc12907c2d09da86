// Objects built from JML text, the writer's layout, and trees that go through a save and a
// load unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/stream.h"
#include "core/members/value_types_3d.h"
#include "core/objectfiles/jml_parser.h"
#include "core/objectfiles/jml_writer.h"
#include "persist_test_classes.h"
#include "support/log_capture.h"

namespace {

using Texts = std::vector<std::string>;

TEST_F(PersistTest, BuildsTreesFromText) {
  struct Case {
    const char* text;
    const char* tree;
    Texts messages;
  };
  const std::vector<Case> cases = {
      {R"(widget "w" { count = 3; scale = 1.5; text = "hello there"; align = right; })",
       R"(widget "w"(3,1.5,hello there,Right))", {}},
      // Members match without regard to case; unknown ones are ignored; unnamed objects get a name.
      {"widget { COUNT = 4 nothing = 5 }", R"(widget "widget00"(4,1,,Left))", {}},
      // A value the member refuses leaves it alone, and is named; the other attributes still apply.
      {R"(widget "w" { count = many; text = "t" })", R"(widget "w"(0,1,t,Left))",
       {"Could not read <many> whole as Count of <w>: Count is 0 (named on line 1)"}},
      // One that runs on into other characters is taken as far as it reads, and named as written.
      {R"(widget "w" { count = 3x; text = "t" })", R"(widget "w"(3,1,t,Left))",
       {"Could not read <3x> whole as Count of <w>: Count is 3 (named on line 1)"}},
      // Children in order, built before the parent's members; an unknown class is left out.
      {R"(panel "p" { title = "T" widget "a" {} gadget "x" { count = 1 } widget "b" { count = 2 } })",
       R"(panel "p"(0,1,,Left)title=T[widget "a"(0,1,,Left) widget "b"(2,1,,Left)])",
       {"Could not create object of class <gadget> (named on line 1)"}},
      {R"(gadget "g" {})", "null", {"Could not create object of class <gadget> (named on line 1)"}},
      // Siblings of one class that name their members in other orders, cases and words.
      {R"(panel "p" { widget "a" { count = 1; scale = 2 } widget "b" { scale = 3; count = 4 }
                      jwidget "c" { Count = 5; nothing = 6 } widget "d" { count = 7; nothing = 8; scale = 9 } })",
       R"(panel "p"(0,1,,Left)title=[widget "a"(1,2,,Left) widget "b"(4,3,,Left) widget "c"(5,1,,Left) widget "d"(7,9,,Left)])",
       {}},
      // Two top-level blocks make one object: the second header, the members of both.
      {R"(widget "a" { count = 1 } panel "b" { text = "x" widget "c" {} })", R"(panel "b"(1,1,x,Left)title=[widget "c"(0,1,,Left)])",
       {}},
      // A parse error keeps what was built before it.
      {R"(panel "p" { widget "a" { count = 1 } widget "b" { count = = } })", R"(panel "p"(0,1,,Left)title=[widget "a"(1,1,,Left) widget "b"(0,1,,Left)])",
       {"(1): Error in script - parse error, expecting `tRightBracket'. Stopped at token (=)"}},
      // A text without any block builds nothing.
      {"  // only a comment\n", "null", {}},
      {"}", "null", {"(1): Error in script - parse error, expecting `$end'. Stopped at token (})"}},
      // A name that is none of an enumeration's is named with the names it can be, and left
      // out; a connection from a member the class lacks, or to one its target lacks, is named.
      {R"(widget "w" { align = rigth; count = 2 })", R"(widget "w"(2,1,,Left))",
       {"Could not set Align of <w> to <rigth>: it is one of Left, Right (named on line 1)"}},
      {"panel \"p\" {\n  widget \"a\" { flg = >>p.Visible; flag = >>p.Nothing }\n}",
       R"(panel "p"(0,1,,Left)title=[widget "a"(0,1,,Left)])",
       {"Could not connect flg = >>p.Visible of <a>: a widget has no member flg (named on line 2)",
        "Could not connect Flag = >>p.Nothing of <a>: <p> has no member Nothing (named on line 2)"}},
      // A reference block whose file cannot be found is left out.
      {R"(panel "p" { widget "nowhere"; widget "b" {} })", R"(panel "p"(0,1,,Left)title=[widget "b"(0,1,,Left)])",
       {"Could not load widget <nowhere>: no object file of that name is among the media (named on line 1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log;
    EXPECT_EQ(DumpTree(LoadText(c.text)), c.tree);
    EXPECT_EQ(log.Messages(), c.messages);
  }
}

TEST_F(PersistTest, LoadingIntoATargetReplacesItsChildrenAndKeepsUnnamedMembers) {
  JObject* target = Keep(new Panel);
  auto* panel = static_cast<Panel*>(target);
  panel->count = 9;
  panel->text = "kept";
  target->AddChild(new Widget);
  const std::string text = R"(panel "p" { count = 2 widget "new" {} })";
  MemInStream in(text.data(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(persist_->LoadFromStream(in, ObjectFileKind::Jml, target, nullptr), target);
  EXPECT_EQ(DumpTree(target), R"(panel "p"(2,1,kept,Left)title=[widget "new"(0,1,,Left)])");
}

TEST_F(PersistTest, SiblingsAreNotLimited) {
  std::string text = "widget \"top\" {\n";
  for (int i = 0; i < 20000; ++i) text += "widget \"c" + std::to_string(i) + "\" { count = 1 }\n";
  text += "}\n";
  JObject* top = LoadText(text);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->NumChildren(), 20000);
  EXPECT_EQ(SaveText(LoadText(SaveText(top))), SaveText(top));
}

TEST_F(PersistTest, NestingIsBoundedWhenBuildingAndWhenSaving) {
  // A tree handed to the builder directly, deeper than any file may be.
  JmlNode root;
  JmlNode* node = &root;
  for (int depth = 1; depth < kMaxBuildDepth + 10; ++depth) {
    node->class_name = "widget";
    node->children.emplace_back();
    node = &node->children.back();
  }
  node->class_name = "widget";
  {
    LogCapture log;
    JObject* top = Keep(persist_->BuildFromJml(root, nullptr));
    ASSERT_NE(top, nullptr);
    int32_t levels = 1;
    for (JObject* o = top; o->NumChildren() > 0; o = o->GetChild(0)) ++levels;
    EXPECT_EQ(levels, kMaxBuildDepth);
    EXPECT_EQ(log.Messages(), Texts{"Could not build <widget \"\">: blocks are nested deeper than " +
                                    std::to_string(kMaxBuildDepth) + " levels"});

    // What the builder takes, the writer takes too (one bound for both).
    log.Clear();
    const std::string saved = SaveText(top);
    ASSERT_NE(saved, "<failed>");
    EXPECT_TRUE(log.Messages().empty());
  }

  // One level more than the bound is refused by the writer.
  {
    JObject* top = Keep(new Widget);
    JObject* last = top;
    for (int32_t depth = 2; depth <= kMaxObjectDepth + 1; ++depth) {
      auto* child = new Widget;
      last->AddChild(child);
      last = child;
    }
    LogCapture log;
    EXPECT_EQ(SaveText(top), "<failed>");
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("objects are nested deeper than " + std::to_string(kJmlMaxDepth) + " levels"),
              std::string::npos);
  }

  // As deep as the reader takes, it does.
  JObject* chain = Keep(new Widget);
  chain->SetName("n1");
  JObject* last = chain;
  for (size_t depth = 2; depth <= kJmlMaxDepth; ++depth) {
    JObject* child = new Widget;
    child->SetName(("n" + std::to_string(depth)).c_str());
    last->AddChild(child);
    last = child;
  }
  const std::string text = SaveText(chain);
  JObject* again = LoadText(text);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(SaveText(again) == text);  // (no dump of the long text when it fails)
}

TEST(JmlWriter, LinesUpEachBlocksAssignments) {
  JmlNode root;
  root.class_name = "panel";
  root.name = "p";
  root.attributes = {{"a", "1"}, {"bb", "\"two\""}, {"ccccc", "{ 1, 2 }"}};
  JmlNode child;
  child.class_name = "widget";
  child.name = "c";
  child.attributes = {{"longname", "1"}, {"x", ""}};
  JmlNode grandchild;
  grandchild.class_name = "widget";
  child.children.push_back(grandchild);
  root.children.push_back(child);
  JmlNode reference;
  reference.class_name = "widget";
  reference.name = "other";
  reference.full = false;
  root.children.push_back(reference);
  MemOutStream out;
  ASSERT_TRUE(WriteJml(root, out, 0));
  out.Flush();
  const std::string text(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  EXPECT_EQ(text,
            "panel \"p\"\n"
            "{\n"
            "    a         = 1;\n"
            "    bb        = \"two\";\n"
            "    ccccc     = { 1, 2 };\n"
            "    widget \"c\"\n"
            "    {\n"
            "        longname    = 1;\n"
            "        x           = ;\n"
            "        widget \n"
            "        {\n"
            "        }\n"
            "    }\n"
            "    widget \"other\";\n"
            "}\n");
}

TEST(JmlWriter, QuotesValuesThatWouldNotScanBack) {
  const std::vector<std::string> plain = {"",         "12",       "-0.5",         "0xff", "true",
                                          "{ 1, 2 }", "{  }",     "{ \"a\", \"b c\" }", "{ {1, 2}, {3} }",
                                          "{ , 1 }",  "a.b_c",   " { 1 } ", "_x9",  "-12.25f",
                                          "0.5F",     "007"};
  for (const std::string& value : plain) EXPECT_TRUE(JmlValueReadsBack(value)) << value;
  const std::vector<std::string> quoted = {"1e-07", "{ 1e-07, 2 }", "a b",  "-.5",      "x/y",        "{ 1 2 }",
                                           "{ 1",   "1 }",          "\"s\"", "/* c */ 1", "{1} {2}", "1,2",
                                           " 5",    "5 ",           ">>a.b ", "1.",      "1.5.2",   "-",
                                           "1.5ff", "a-b",          "-x",     "1x"};
  for (const std::string& value : quoted) EXPECT_FALSE(JmlValueReadsBack(value)) << value;
}

TEST_F(PersistTest, WritesOnlyWhatDiffersFromThePrototype) {
  auto* panel = Keep(new Panel);
  panel->SetName("p");
  panel->count = 3;
  panel->title = "Title";
  panel->align = 7;  // no name in the table: written as its number
  panel->serial = 5;  // derived: never written
  panel->items = {"a", "b c"};
  panel->SetVisible(false);
  auto* child = new Widget;
  child->SetName("plain");
  panel->AddChild(child);
  auto* quoted = new Widget;
  quoted->SetName("q");
  quoted->text = "say \"hi\"";
  panel->AddChild(quoted);

  LogCapture log;
  const std::string text = SaveText(panel);
  EXPECT_EQ(text,
            "panel \"p\"\n"
            "{\n"
            "    title         = \"Title\";\n"
            "    count         = 3;\n"
            "    align         = 7;\n"
            "    items         = { \"a\", \"b c\" };\n"
            "    visible       = false;\n"
            "    widget \"plain\"\n"
            "    {\n"
            "    }\n"
            "    widget \"q\"\n"
            "    {\n"
            "        text    = \"say 'hi'\";\n"
            "    }\n"
            "}\n");
  EXPECT_EQ(log.Messages(), Texts{"The Text of <p.q> holds a double quote, written as an apostrophe"});

  // And it reads back as the same tree.
  JObject* again = LoadText(text);
  EXPECT_EQ(SaveText(again), text);
  auto* loaded = ObjectCast<Panel>(again);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->align, 7);
  EXPECT_EQ(loaded->items, (StringList{"a", "b c"}));
  EXPECT_FALSE(loaded->IsVisible());
}

// A poly-line member, for values far longer than one read of the scanner.
class Track : public JObject {
  ENGINE_CLASS(Track)
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindPolyLine2(info, "Path", &Track::path);
  }

 public:
  PolyLine2 path;
};

TEST_F(PersistTest, LongValuesAndQuotesInListItemsReadBackWithTheirSiblings) {
  RegisterClassOf<Track>("JTrack");
  auto* root = new Widget;
  root->SetName("root");
  auto* track = new Track;
  track->SetName("track");
  for (int i = 0; i < 1200; ++i) track->path.points.push_back(Vec2{static_cast<float>(i), i == 600 ? 1e-7f : 2.0f});
  root->AddChild(track);
  auto* list = new Widget;
  list->SetName("list");
  list->items.push_back("{ braced first");  // keeps its brace
  for (int i = 0; i < 2000; ++i) list->items.push_back(InlineString(("item" + std::to_string(i)).c_str()));
  list->items.push_back("say \"hi\"");
  list->items.push_back(InlineString(std::string_view("cut\0here", 8)));  // the text would end at the zero
  root->AddChild(list);
  auto* after = new Widget;
  after->SetName("after");
  root->AddChild(after);
  Keep(root);

  LogCapture log;
  JObject* again = LoadText(SaveText(root));
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(log.Contains("parse error"));
  ASSERT_EQ(again->NumChildren(), 3);
  EXPECT_EQ(ObjectCast<Track>(again->GetChild(0))->path, track->path);
  StringList want = list->items;
  want.end()[-2] = "say 'hi'";  // only the items that held a quote or a zero change
  want.back() = "cut";
  EXPECT_EQ(ObjectCast<Widget>(again->GetChild(1))->items, want);
  EXPECT_STREQ(again->GetChild(2)->GetName(), "after");
}

TEST_F(PersistTest, LoadSaveAndLoadAgainGiveTheSameTreeAndText) {
  const std::string source = R"(
    panel "root" {
      title = "Main" count = -12 scale = 0.25 align = Right
      items = {"one", "two"}
      widget "a" { text = "first line
second line" flag = >>b.Visible }
      widget "b" { visible = <<a.Flag enabled = false }
      panel "c" { widget "d" {} }
    }
  )";
  JObject* first = LoadText(source);
  ASSERT_NE(first, nullptr);
  const std::string text = SaveText(first);
  JObject* second = LoadText(text);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(DumpTree(second), DumpTree(first));
  EXPECT_EQ(SaveText(second), text);
}

TEST_F(PersistTest, ABracedValueIsNeverAConnection) {
  JObject* root = LoadText(R"(widget "w" { items = { ">>b.Visible", "x" } })");
  auto* widget = ObjectCast<Widget>(root);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->items, (StringList{">>b.Visible", "x"}));
  EXPECT_TRUE(signal_->SignalList().empty());
  const std::string text = SaveText(root);
  EXPECT_EQ(SaveText(LoadText(text)), text);

  // So a text that begins like a connection is written as a list of one item, and reads back.
  widget->text = "<>b.Count, c";
  JObject* again = LoadText(SaveText(root));
  ASSERT_NE(ObjectCast<Widget>(again), nullptr);
  EXPECT_STREQ(ObjectCast<Widget>(again)->text.c_str(), "<>b.Count, c");
  EXPECT_TRUE(signal_->SignalList().empty());
}

TEST_F(PersistTest, ConnectionsAreWrittenBackByTheSideThatDeclaredThem) {
  JObject* root = LoadText(R"(
    widget "root" {
      widget "a" { flag = >>b.Visible; count = <>b.Count }
      widget "b" { enabled = <<a.Flag }
    }
  )");
  ASSERT_NE(root, nullptr);
  root->InitTree();
  EXPECT_EQ(SaveText(root),
            "widget \"root\"\n"
            "{\n"
            "    widget \"a\"\n"
            "    {\n"
            "        flag      = >>b.Visible;\n"
            "        count     = >>b.Count;\n"
            "        count     = <<b.Count;\n"
            "    }\n"
            "    widget \"b\"\n"
            "    {\n"
            "        enabled       = <<a.Flag;\n"
            "    }\n"
            "}\n");
}

TEST_F(PersistTest, AConnectionPathThatIsNotOneWordIsWrittenInQuotes) {
  JObject* root = LoadText(R"(widget "root" { widget "a" { flag = ">>big door.Visible" } widget "big door" {} })");
  ASSERT_NE(root, nullptr);
  root->InitTree();
  ASSERT_TRUE(root->GetChild(0)->SetMemberText("Flag", "false"));
  EXPECT_FALSE(root->GetChild(1)->IsVisible());
  const std::string text = SaveText(root);
  EXPECT_NE(text.find("flag    = \">>big door.Visible\";"), std::string::npos) << text;
  JObject* again = LoadText(text);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SaveText(again), text);
}

TEST_F(PersistTest, AConnectionToALaterSiblingWorksOnceTheTreeIsInitialised) {
  JObject* root = LoadText(R"(
    widget "root" {
      widget "a" { flag = >>b.Visible }
      widget "b" {}
    }
  )");
  ASSERT_NE(root, nullptr);
  root->InitTree();
  JObject* a = root->GetChild(0);
  JObject* b = root->GetChild(1);
  ASSERT_TRUE(a->SetMemberText("Flag", "false"));
  EXPECT_FALSE(b->IsVisible());
  EXPECT_TRUE(a->IsVisible());
  ASSERT_TRUE(a->SetMemberText("Flag", "true"));
  EXPECT_TRUE(b->IsVisible());
}

// An object that is not there once the tree is built may still be made: the connection is
// named once, when a signal along it still finds none.
TEST_F(PersistTest, AConnectionToAnObjectThatIsNotThereIsNamedWhenASignalGoesAlongIt) {
  LogCapture log;
  JObject* root = LoadText("widget \"root\" {\n  widget \"a\" { flag = >>nobody.Visible }\n"
                           "  widget \"b\" { flag = >>later.Visible }\n}\n");
  ASSERT_NE(root, nullptr);
  root->InitTree();
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
  auto* later = new Widget;
  later->SetName("later");
  root->AddChild(later);
  for (const char* flag : {"false", "true", "false"}) {
    ASSERT_TRUE(root->GetChild(0)->SetMemberText("Flag", flag));
    ASSERT_TRUE(root->GetChild(1)->SetMemberText("Flag", flag));
  }
  EXPECT_FALSE(later->IsVisible()) << "the later object took the signal";
  EXPECT_EQ(log.Messages(),
            Texts{"Could not connect Flag = >>nobody.Visible of <a>: there is no object <nobody> (named on line 2)"});
}

TEST_F(PersistTest, EachLoadedCopyConnectsWithinItsOwnTree) {
  const std::string text = R"(
    widget "root" {
      widget "a" { flag = >>b.Visible }
      widget "b" {}
    }
  )";
  JObject* first = LoadText(text);
  JObject* second = LoadText(text);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->InitTree();
  second->InitTree();
  ASSERT_TRUE(second->GetChild(0)->SetMemberText("Flag", "false"));
  EXPECT_FALSE(second->GetChild(1)->IsVisible());
  EXPECT_TRUE(first->GetChild(1)->IsVisible());
  ASSERT_TRUE(first->GetChild(0)->SetMemberText("Flag", "false"));
  EXPECT_FALSE(first->GetChild(1)->IsVisible());
  ASSERT_TRUE(second->GetChild(0)->SetMemberText("Flag", "true"));
  EXPECT_TRUE(second->GetChild(1)->IsVisible());
  EXPECT_FALSE(first->GetChild(1)->IsVisible());

  // Loaded again into a root of its own, through the builder, the same holds.
  JmlNode node;
  ASSERT_TRUE(ParseJml(node, text, "copy"));
  JObject* third = Keep(persist_->BuildFromJml(node, nullptr));
  ASSERT_NE(third, nullptr);
  third->InitTree();
  ASSERT_TRUE(third->GetChild(0)->SetMemberText("Flag", "false"));
  EXPECT_FALSE(third->GetChild(1)->IsVisible());
  EXPECT_TRUE(second->GetChild(1)->IsVisible());
}

TEST_F(PersistTest, ASmallFloatSurvivesTheText) {
  InlineString text;
  FloatToText(1e-7f, text);
  float parsed = 0.0f;
  ASSERT_TRUE(TextToFloat(text.c_str(), parsed)) << text.c_str();
  ASSERT_EQ(parsed, 1e-7f) << "the float text form must keep 1e-7: " << text.c_str();
  auto* widget = Keep(new Widget);
  widget->SetName("small");
  widget->scale = 1e-7f;
  widget->pos = Vec2{-1e-7f, 3.0f};
  const std::string saved = SaveText(widget);
  auto* loaded = ObjectCast<Widget>(LoadText(saved));
  ASSERT_NE(loaded, nullptr) << saved;
  EXPECT_EQ(loaded->scale, 1e-7f) << saved;
  EXPECT_EQ(loaded->pos.x, -1e-7f) << saved;
  EXPECT_EQ(loaded->pos.y, 3.0f) << saved;
  EXPECT_EQ(SaveText(loaded), saved);
}

}  // namespace
