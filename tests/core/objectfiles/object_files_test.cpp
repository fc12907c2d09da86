// One tree through the persist server in all three formats, the data tail behind a text
// file, and copies made through binary records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_format_classes.h"
#include "support/log_capture.h"

namespace format_test {
namespace {

using Texts = std::vector<std::string>;

// Fixture over FormatTest, whose persist_ and signal_ do the saving, loading and connecting.
// SaveAs and LoadAs move a tree through an in-memory string, so each test can compare bytes, Dump
// texts and Declared lists directly.
class ObjectFilesTest : public FormatTest {
 protected:
  // Returns the bytes Save wrote, as a string. The sentinel "<failed>" stands for a false return,
  // so callers compare against it rather than checking a flag.
  std::string SaveAs(JObject* object, ObjectFileKind kind) {
    MemOutStream out;
    if (!persist_->Save(object, out, kind)) return "<failed>";
    // The stream is flushed before Block and Used are read, so the string covers all that Save
    // wrote.
    out.Flush();
    return std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  }

  // The size is narrowed to int32_t for MemInStream. With a target, the call's result is returned
  // untouched (tests expect null on refusal). Only a freshly created object is passed through
  // Keep.
  JObject* LoadAs(const std::string& bytes, ObjectFileKind kind, JObject* target = nullptr) {
    MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    JObject* object = persist_->LoadFromStream(in, kind, target, nullptr);
    return target ? object : Keep(object);
  }

  // Saved in the kind and loaded back from the bytes; null when either fails.
  JObject* RoundTrip(JObject* object, ObjectFileKind kind) {
    // A failed save never reaches LoadAs; it makes the whole round trip null.
    const std::string saved = SaveAs(object, kind);
    return saved == "<failed>" ? nullptr : LoadAs(saved, kind);
  }

  // Every object's declared connections, depth first: "name: member kind path".
  static Texts Declared(JObject* root) {
    // The walk uses an explicit stack, so tree depth puts no load on recursion.
    Texts lines;
    std::vector<JObject*> pending = {root};
    while (!pending.empty()) {
      JObject* object = pending.back();
      pending.pop_back();
      std::vector<DeclaredConnection> connections;
      DeclaredConnectionsOf(object, connections);
      for (const DeclaredConnection& c : connections) {
        lines.push_back(std::string(object->GetName()) + ": " + c.member->Name().c_str() + " " +
                        std::to_string(c.kind) + " " + c.other_end->c_str());
      }
      // Children are pushed last to first so child 0 is popped first. For a top with children a
      // and b, the stack goes [top] → [b, a], and a's lines come before b's. That is plain
      // depth-first order in child order.
      for (int32_t i = object->NumChildren() - 1; i >= 0; --i) pending.push_back(object->GetChild(i));
    }
    return lines;
  }

  // A tree with members of every common form, custom data and connections in both directions.
  JObject* Sample() {
    auto* top = Make<Box>("top");
    // The title holds '<', '>' and '&', which XML must escape and which sit next to the JML
    // connection arrows. Quoted text must come back unchanged rather than become markup or a
    // connection.
    top->title = "a <title> & more";
    top->side = 1;
    auto* first = Make<Item>("first", top);
    first->count = 12;
    first->scale = 0.1f;
    first->lit = true;
    first->label = "two words";
    Make<Blob>("data", top)->values = {4, 5, 6};
    auto* inner = Make<Box>("inner", top);
    inner->SetVisible(false);
    Make<Item>("leaf", inner)->SetTag(9);
    // An outgoing connection from first and an incoming one to inner, so Declared sees both
    // directions.
    signal_->ConnectOut(first, first->GetClassInfo()->FindMember("Count"), "leaf.Count");
    signal_->ConnectIn(inner, inner->GetClassInfo()->FindMember("Lit"), "first.Lit");
    return top;
  }
};

TEST_F(ObjectFilesTest, OneTreeThroughEveryFormat) {
  JObject* top = Sample();
  const std::string tree = Dump(top);
  const Texts connections = Declared(top);
  const std::string jml = SaveAs(top, ObjectFileKind::Jml);
  // Every format must do four things. It must load back to the same Dump and connections, save the
  // copy to the very same bytes, and save the copy as JML identical to the original's JML.
  for (ObjectFileKind kind : {ObjectFileKind::Jml, ObjectFileKind::Xml, ObjectFileKind::Binary}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::string saved = SaveAs(top, kind);
    ASSERT_NE(saved, "<failed>");
    JObject* copy = LoadAs(saved, kind);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Dump(copy), tree);
    EXPECT_EQ(Declared(copy), connections);
    EXPECT_EQ(SaveAs(copy, kind), saved);
    EXPECT_EQ(SaveAs(copy, ObjectFileKind::Jml), jml);
  }
}

TEST_F(ObjectFilesTest, AThousandLevelsGoThroughEveryFormat) {
  constexpr int32_t kLevels = 1000;
  std::string source;
  // Each level opens a block and leaves it open, and all closing braces follow at the end. For two
  // levels the text is: item "l0" { count = 0; item "l1" { count = 1; }}.
  for (int32_t i = 0; i < kLevels; ++i) source += "item \"l" + std::to_string(i) + "\" { count = " + std::to_string(i) + "; ";
  source += std::string(kLevels, '}');
  JObject* top = LoadAs(source, ObjectFileKind::Jml);
  ASSERT_NE(top, nullptr);
  const auto levels = [](JObject* object) {
    int32_t count = 1;
    // The count follows the chain while each object has exactly one child, so a stray extra child
    // at any level shortens it.
    for (; object->NumChildren() == 1; object = object->GetChild(0)) ++count;
    return count;
  };
  ASSERT_EQ(levels(top), kLevels);
  const std::string tree = Dump(top);
  for (ObjectFileKind kind : {ObjectFileKind::Jml, ObjectFileKind::Xml, ObjectFileKind::Binary}) {
    SCOPED_TRACE(static_cast<int>(kind));
    JObject* copy = RoundTrip(top, kind);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(levels(copy), kLevels);
    EXPECT_TRUE(Dump(copy) == tree);  // (no print of the long texts when it fails)
  }
}

TEST_F(ObjectFilesTest, BothWaysComesBackOutFirstInEveryFormat) {
  const std::string source = "box \"top\" { item \"a\" { count = <>b.Count; } item \"b\" {} }";
  JObject* top = LoadAs(source, ObjectFileKind::Jml);
  ASSERT_NE(top, nullptr);
  top->InitTree();
  // A "<>" member is declared as two connections on the same member. Kind 2 comes first, then kind
  // 1, and the order must survive every format.
  const Texts expected = {"a: Count 2 b.Count", "a: Count 1 b.Count"};  // ">>", then "<<"
  ASSERT_EQ(Declared(top), expected);
  const std::string jml = SaveAs(top, ObjectFileKind::Jml);
  // The JML text must also write the ">>" form before the "<<" form.
  EXPECT_LT(jml.find(">>b.Count"), jml.find("<<b.Count")) << jml;
  for (ObjectFileKind kind : {ObjectFileKind::Jml, ObjectFileKind::Xml, ObjectFileKind::Binary}) {
    SCOPED_TRACE(static_cast<int>(kind));
    JObject* copy = RoundTrip(top, kind);
    ASSERT_NE(copy, nullptr);
    copy->InitTree();
    EXPECT_EQ(Declared(copy), expected);
  }
}

// Never registered.
class Stray : public JObject {
  ENGINE_CLASS(Stray)
};

// The unregistered child is logged once, by its dotted path, and dropped from the text. Its
// siblings load back in their original order, so the copy has two children instead of three.
TEST_F(ObjectFilesTest, TextFormatsLeaveOutAChildOfAnUnregisteredClass) {
  auto* top = Make<Box>("top");
  Make<Item>("before", top);
  Make<Stray>("stray", top);
  Make<Item>("after", top);
  for (ObjectFileKind kind : {ObjectFileKind::Jml, ObjectFileKind::Xml}) {
    SCOPED_TRACE(static_cast<int>(kind));
    std::string saved;
    {
      LogCapture log;
      saved = SaveAs(top, kind);
      EXPECT_EQ(log.Messages(), Texts{"Object <top.stray> is not saved: its class is not registered"});
    }
    ASSERT_NE(saved, "<failed>");
    JObject* copy = LoadAs(saved, kind);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->NumChildren(), 2);
    EXPECT_STREQ(copy->GetChild(0)->GetName(), "before");
    EXPECT_STREQ(copy->GetChild(1)->GetName(), "after");
  }
}

TEST_F(ObjectFilesTest, TextFilesCarryCustomDataInTheirTail) {
  auto* top = Make<Item>("top");
  Make<Blob>("twin", top)->values = {1};
  Make<Blob>("twin", Make<Item>("inner", top))->values = {2, 3};
  // The tail starts with a zero byte and "RAWD", then one record per Blob: its name, a byte count,
  // then the data. 8 covers a value count and one value (4 + 4); 12 covers a count and two values
  // (4 + 2 × 4). The records follow the depth-first order of the tree: top's twin, then inner's
  // twin.
  const std::vector<uint8_t> tail_bytes = Bytes()
                                             .U8(0).Raw("RAWD")
                                             .Str("twin").I32(8).I32(1).I32(1)
                                             .Str("twin").I32(12).I32(2).I32(2).I32(3)
                                             .Get();
  const std::string tail(tail_bytes.begin(), tail_bytes.end());
  for (ObjectFileKind kind : {ObjectFileKind::Jml, ObjectFileKind::Xml}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::string saved = SaveAs(top, kind);
    ASSERT_GT(saved.size(), tail.size());
    EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail);
    // The first NUL in the file is where the tail begins, so the text part holds none. The text
    // reader stops at that NUL.
    EXPECT_EQ(saved.find('\0'), saved.size() - tail.size());
    // Each block goes back to its own object of that name.
    EXPECT_EQ(Dump(LoadAs(saved, kind)), Dump(top));
  }
  // A binary file's tail is passed over: its records carry the data already.
  const std::string binary = SaveAs(top, ObjectFileKind::Binary);
  // A binary file ends with the same tail bytes.
  EXPECT_EQ(binary.substr(binary.size() - tail.size()), tail);
  JObject* copy = LoadAs(binary, ObjectFileKind::Binary);
  EXPECT_EQ(Dump(copy), Dump(top));
  // reads of 1 shows the Blob was read once, from its record, and not again from the tail.
  EXPECT_EQ(static_cast<Blob*>(copy->GetChild(0))->reads, 1);
}

TEST_F(ObjectFilesTest, LoadingIntoATargetOfAnotherClassIsRefused) {
  JObject* top = Sample();
  for (ObjectFileKind kind : {ObjectFileKind::Xml, ObjectFileKind::Binary}) {
    SCOPED_TRACE(static_cast<int>(kind));
    auto* target = Make<Item>("target");
    Make<Item>("kept", target);
    const std::string before = Dump(target);
    LogCapture log;
    // An Item target cannot take a file whose root is a Box. The load returns null, and the
    // target's Dump, including its "kept" child, is unchanged.
    EXPECT_EQ(LoadAs(SaveAs(top, kind), kind, target), nullptr);
    EXPECT_EQ(Dump(target), before);
  }
}

TEST_F(ObjectFilesTest, CloneCopiesASubtreeWithItsConnections) {
  auto* top = Make<Item>("top");
  auto* group = Make<Box>("group", top);
  auto* sender = Make<Item>("sender", group);
  auto* receiver = Make<Item>("receiver", group);
  Make<Blob>("data", group)->values = {7, 8};
  ASSERT_TRUE(signal_->ConnectOut(sender, sender->GetClassInfo()->FindMember("Count"), "receiver.Count"));
  // The connection is resolved on the original group before it is cloned.
  signal_->ResolveConnections(group);

  JObject* copy = Keep(group->Clone(top, "copy", false));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetName(), "copy");
  EXPECT_EQ(copy->GetParent(), nullptr);  // a parent only once added ...
  EXPECT_EQ(top->IndexOf(copy), -1);      // ... and the parent's list does not hold it
  top->AddChild(copy);
  std::string expected = Dump(group);
  // 7 is the length of "\"group\"", the name with its two quotes.
  expected.replace(expected.find("\"group\""), 7, "\"copy\"");
  EXPECT_EQ(Dump(copy), expected);
  EXPECT_EQ(Declared(copy), Declared(group));

  // The copy's connection joins the copy's own objects.
  auto* sender_copy = static_cast<Item*>(copy->GetChild(0));
  auto* receiver_copy = static_cast<Item*>(copy->GetChild(1));
  sender_copy->count = 5;
  // The copy's connection was declared by the relative path "receiver.Count". Emitting from the
  // copied sender reaches the copied receiver (5), and the original receiver stays at 0.
  sender_copy->Emit("Count");
  EXPECT_EQ(receiver_copy->count, 5);
  EXPECT_EQ(receiver->count, 0);
}

}  // namespace
}  // namespace format_test
