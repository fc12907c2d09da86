// Objects built from XML text, the printed layout, trees through a save and a load, refused
// targets and broken text, and the class metadata document.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <map>
#include <string>
#include <vector>

#include "core/objectfiles/xml_object.h"
#include "object_format_classes.h"
#include "support/log_capture.h"

namespace format_test {
namespace {

using Texts = std::vector<std::string>;

class XmlTest : public FormatTest {
 protected:
  JObject* Load(const std::string& text, JObject* target = nullptr) {
    JObject* object = LoadXmlText(text, target, "test.txml");
    return target ? object : Keep(object);
  }

  static std::string Save(JObject* object) {
    MemOutStream out;
    if (!WriteXml(object, out)) return "<failed>";
    out.Flush();
    return std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  }
};

std::string Repeated(const std::string& text, int32_t times) {
  std::string out;
  for (int32_t i = 0; i < times; ++i) out += text;
  return out;
}

// Items nested `levels` deep, each start tag followed by `inside`.
std::string Nested(int32_t levels, const std::string& inside = "") {
  std::string text;
  for (int32_t i = 0; i < levels; ++i) text += "<item>" + inside;
  for (int32_t i = 0; i < levels; ++i) text += "</item>";
  return text;
}

TEST_F(XmlTest, BuildsTreesFromText) {
  struct Case {
    std::string text;
    const char* tree;
    Texts messages;
  };
  const std::vector<Case> cases = {
      {R"(<item name="w" count="3" scale="1.5" label="hi there" side="right" lit="true"/>)",
       R"(item "w"(3,1.5,hi there,Right,lit))", {}},
      // Names of elements and attributes match without regard to case; unknown attributes are
      // ignored; an element without a name attribute is named like the element.
      {R"(<ITEM COUNT="4" nothing="5"/>)", R"(item "ITEM"(4,1,,Left,dark))", {}},
      {R"(<item name="" count="1"/>)", R"(item "item00"(1,1,,Left,dark))", {}},
      // Children in order, built before the parent's members; an unknown class is left out.
      {R"(<box name="b" title="T"><item name="a"/><gadget name="x"/><item name="c" count="2"/></box>)",
       R"(box "b"(0,1,,Left,dark)title=T[item "a"(0,1,,Left,dark) item "c"(2,1,,Left,dark)])",
       {"Could not create object of class <gadget>"}},
      {R"(<gadget/>)", "null", {"Could not create object of class <gadget>"}},
      // Escaped characters come back as themselves.
      {R"(<item name="e" label="a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos;"/>)",
       R"(item "e"(0,1,a <b> & "c" 'd',Left,dark))", {}},
      // Only the first element of the document is built.
      {R"(<!-- comment --><item name="first"/>)", R"(item "first"(0,1,,Left,dark))", {}},
      {R"(<item name="a")", "null", {"Error parsing XML in test.txml: Error parsing Element. (line 1, column 7)"}},
      // The line and column where the reader stood, on a later line too.
      {"<box name=\"b\">\n  <item name=\"a\"/>\n  <item name=\"c\"></box>\n</box>", "null",
       {"Error parsing XML in test.txml: Error reading end tag. (line 3, column 18); <item> begun on line 3 is not closed before </box> on line 3"}},
      {"", "null", {"Error parsing XML in test.txml: Error document empty."}},
      // A text that ends inside a multi-byte character after a UTF-8 declaration.
      {"<?xml version=\"1.0\"?><item name=\"a\xed", "null",
       {"Error parsing XML in test.txml: Error parsing Element. (line 1, column 28)"}},
      {R"(<item name="a"><item></box></item>)", "null",
       {"Error parsing XML in test.txml: Error reading end tag. (line 1, column 22); <item> begun on line 1 is not closed before </box> on line 1"}},
      {Nested(kMaxXmlDepth), nullptr, {}},
      {Nested(kMaxXmlDepth + 1), "null",
       {"Error parsing XML in test.txml: elements are nested too deeply"}},
      // Markup that hides end tags from a quick look still counts: quoted declaration values,
      // constructs that end at their first '>'.
      {Nested(100000, R"(<?xml version="></x>"?>)"), "null",
       {"Error parsing XML in test.txml: elements are nested too deeply"}},
      {Nested(kMaxXmlDepth + 1, "<?xml version=1\vencoding=\"x\"?>"), "null",  // \v is white space
       {"Error parsing XML in test.txml: elements are nested too deeply"}},
      {Repeated("<item>&#x</item>x1;", kMaxXmlDepth + 1), "null",  // the reference runs to the ';'
       {"Error parsing XML in test.txml: elements are nested too deeply"}},
      {"<!x \">" + Nested(kMaxXmlDepth + 1), "null",
       {"Error parsing XML in test.txml: elements are nested too deeply"}},
      {"<1 \">" + Nested(kMaxXmlDepth + 1), "null",
       {"Error parsing XML in test.txml: elements are nested too deeply"}},
      {Nested(kMaxXmlDepth + 1, "\xF0</a>"), "null",  // the byte does not take the end tag along
       {"Error parsing XML in test.txml: Error reading end tag. (line 1, column 8); <item> begun on line 1 is not closed before </a> on line 1"}},
      // Texts are bytes, also after a declaration: a value may end in a byte above 127.
      {"<?xml version=\"1.0\"?><item name=\"a\" label=\"gr\xFC\xDF\" count=\"2\"/>",
       "item \"a\"(2,1,gr\xFC\xDF,Left,dark)", {}},
      {"\xEF\xBB\xBF<item name=\"bom\"/>", R"(item "bom"(0,1,,Left,dark))", {}},
      // A class word the creator folds further than the lookup builds what it creates.
      {R"(<jjitem name="d"/>)", R"(item "d"(0,1,,Left,dark))", {}},
      // A name that is none of an enumeration's is named with the names it can be, and the
      // member keeps its value; a number is taken as it stands. A signal of a member the class
      // lacks is named.
      {R"(<item name="s" side="Rigth" count="2"/>)", R"(item "s"(2,1,,Left,dark))",
       {"Could not set Side of <s> to <Rigth>: it is one of Left, Right"}},
      {R"(<item name="n" side="7"/>)", nullptr, {}},
      {R"(<item name="m" count="many"/>)", R"(item "m"(0,1,,Left,dark))",
       {"Could not read <many> whole as Count of <m>: Count is 0"}},
      // An element left open is named where it begins, before the end tag that does not fit.
      {"<box name=\"b\">\n  <item name=\"a\">\n  <item name=\"c\"/>\n\n</box>", "null",
       {"Error parsing XML in test.txml: Error reading end tag. (line 5, column 1); <item> begun on line 2 is not "
        "closed before </box> on line 5"}},
      {R"(<item name="g"><signal attr="nothing" path="g.count" dir="out"/></item>)", R"(item "g"(0,1,,Left,dark))",
       {"Could not connect nothing of <g> to <g.count>: a item has no member nothing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 100));
    LogCapture log;
    JObject* object = Load(c.text);
    if (c.tree) {
      EXPECT_EQ(Dump(object), c.tree);
    } else {
      EXPECT_NE(object, nullptr);
    }
    EXPECT_EQ(log.Messages(), c.messages);
  }
}

TEST_F(XmlTest, SignalElementsMakeConnections) {
  JObject* object = Load(
      R"(<item name="j"><SIGNAL attr="count" path="x.Count"/><signal attr="Lit" path="y.Lit" dir="OUT"/>)"
      R"(<signal attr="Scale" path="z.Scale" dir="InOut"/><signal attr="none" path="z"/>)"
      R"(<signal attr="Label" path="w" dir="sideways"/></item>)");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->NumChildren(), 0);
  std::vector<DeclaredConnection> connections;
  DeclaredConnectionsOf(object, connections);
  std::vector<std::string> seen;
  for (const DeclaredConnection& c : connections) {
    seen.push_back(std::string(c.member->Name().View()) + " " + std::to_string(c.kind) + " " +
                   std::string(c.other_end->View()));
  }
  // Both ways: the ">>" half first.
  EXPECT_EQ(seen, (Texts{"Count 1 x.Count", "Lit 2 y.Lit", "Scale 2 z.Scale", "Scale 1 z.Scale"}));
}

TEST_F(XmlTest, SavedLayout) {
  auto* top = Make<Box>("top");
  top->title = "a <b> & \"c\"";
  top->side = 1;
  auto* a = Make<Item>("a", top);
  a->count = 2;
  a->serial = 5;  // derived: never written
  Make<Item>("b", top);
  ASSERT_TRUE(signal_->ConnectOut(a, a->GetClassInfo()->FindMember("Count"), "b.Count"));
  ASSERT_TRUE(signal_->ConnectIn(top, top->GetClassInfo()->FindMember("Lit"), "a.Lit"));
  ASSERT_TRUE(signal_->Connect(top, "Scale", a, "Scale"));  // direct: never written
  EXPECT_EQ(Save(top),
            "<box title='a &lt;b&gt; &amp; &quot;c&quot;' side=\"Right\" name=\"top\">\n"
            "    <signal attr=\"Lit\" path=\"a.Lit\" dir=\"in\" />\n"
            "    <item count=\"2\" name=\"a\">\n"
            "        <signal attr=\"Count\" path=\"b.Count\" dir=\"out\" />\n"
            "    </item>\n"
            "    <item name=\"b\" />\n"
            "</box>\n");
}

TEST_F(XmlTest, TreesComeBackAsTheyWere) {
  auto* top = Make<Box>("top");
  top->title = "<&\"'>";
  top->SetVisible(false);
  auto* item = Make<Item>("first", top);
  item->count = -4;
  item->scale = 0.1f;
  item->label = InlineString(std::string(40, 'x'));
  Make<Item>("leaf", Make<Box>("inner", top));
  ASSERT_TRUE(signal_->ConnectOut(item, item->GetClassInfo()->FindMember("Count"), "leaf.Count"));
  const std::string text = Save(top);
  const std::string tree = Dump(top);

  JObject* copy = Load(text);
  EXPECT_EQ(Dump(copy), tree);
  EXPECT_EQ(Save(copy), text);

  // Binary records of both trees agree too.
  EXPECT_EQ(Record(copy), Record(top));
}

TEST_F(XmlTest, LoadingIntoATarget) {
  // The same class or a derived one: the target keeps its identity, its children are replaced.
  auto* box = Make<Box>("box");
  Make<Item>("old", box);
  EXPECT_EQ(Load(R"(<item name="new" count="1"><item name="child"/></item>)", box), box);
  EXPECT_EQ(Dump(box), R"(box "new"(1,1,,Left,dark)title=[item "child"(0,1,,Left,dark)])");

  // A base class, another class or no class at all: refused before anything changes.
  struct Case {
    const char* text;
    JObject* target;
  };
  auto* item = Make<Item>("item");
  auto* blob = Make<Blob>("blob");
  for (const Case& c : {Case{"<box name=\"x\"/>", item}, Case{"<item name=\"x\"/>", blob},
                        Case{"<gadget name=\"x\"/>", item}}) {
    SCOPED_TRACE(c.text);
    Make<Item>("kept", c.target);
    const std::string before = Dump(c.target);
    LogCapture log;
    EXPECT_EQ(Load(c.text, c.target), nullptr);
    EXPECT_EQ(Dump(c.target), before);
    EXPECT_EQ(log.Messages().size(), 1u);
  }
}

TEST_F(XmlTest, NestingIsBoundedWhenSaving) {
  JObject* top = Make<Item>("level");
  JObject* parent = top;
  for (int32_t i = 1; i < kMaxXmlDepth; ++i) parent = Make<Item>("level", parent);
  EXPECT_NE(Save(top), "<failed>");
  Make<Item>("level", parent);
  LogCapture log;
  EXPECT_EQ(Save(top), "<failed>");
  EXPECT_TRUE(log.Contains("nested deeper than " + std::to_string(kMaxXmlDepth) + " levels"));
}

TEST_F(XmlTest, ClassMetadataListsOwnMembersWithTheirDefaults) {
  MemOutStream out;
  persist_->WriteClassMeta(out);
  out.Flush();
  const std::string text(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  TiXmlDocument document;
  document.Parse(text.c_str());
  ASSERT_FALSE(document.Error()) << text;
  const TiXmlElement* meta = document.FirstChildElement();
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(std::string(meta->Value()), "meta");

  // One line a class: name, parent, then each own attribute as name:type=default[:derived].
  std::vector<std::string> names;
  std::map<std::string, std::string> classes;
  for (const TiXmlElement* c = meta->FirstChildElement(); c; c = c->NextSiblingElement()) {
    std::string line = std::string("<") + c->Attribute("parent") + ">";
    for (const TiXmlElement* a = c->FirstChildElement(); a; a = a->NextSiblingElement()) {
      line += std::string(" ") + a->Attribute("name") + ":" + a->Attribute("type") + "=" + a->Attribute("default");
      if (a->Attribute("derived")) line += std::string(":") + a->Attribute("derived");
    }
    names.push_back(c->Attribute("name"));
    classes[names.back()] = line;
  }
  // Registry order.
  ASSERT_EQ(names.size(), static_cast<size_t>(Registry().NumClasses()));
  for (int32_t i = 0; i < Registry().NumClasses(); ++i) EXPECT_EQ(names[i], Registry().ClassAt(i)->ClassName().c_str());
  EXPECT_EQ(classes["object"],
            "<> Name:string= Type:string=object Tag:int=-1 Visible:bool=true Enabled:bool=true "
            "SignalSink:bool=false DrawBounds:bool=false Index:int=0:true Render:method=-1 RenderTree:method=-1 "
            "InitTree:method=-1 SaveTree:method=-1");
  EXPECT_EQ(classes["item"], "<object> Count:int=0 Scale:float=1 Label:string= Side:enum_Side=Left Lit:bool=false "
                             "Serial:int=0:true");
  EXPECT_EQ(classes["box"], "<item> Title:string=");
  EXPECT_EQ(classes["blob"], "<object>");
}

}  // namespace
}  // namespace format_test
