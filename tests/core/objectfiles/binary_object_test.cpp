// Binary object records byte by byte, trees and connections through a write and a read,
// refused and corrupted input, and the data tail.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "object_format_classes.h"
#include "support/log_capture.h"

namespace format_test {
namespace {

using Texts = std::vector<std::string>;

constexpr uint8_t kItemName = 6;  // Item's own six members come first, then JObject's

TEST_F(FormatTest, RecordLayouts) {
  RegisterClassOf<Slotted<242>>("JWide254");  // with JObject's 12: 254 members
  RegisterClassOf<Slotted<243>>("JWide255");
  struct Case {
    const char* what;
    std::function<JObject*()> make;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"members equal to the prototype's: the mode and the end marker only",
       [&] { return Keep(new Item); },
       Bytes().Str("JItem").I32(0).U8(1).U8(255).I32(0)},
      {"differing members in member order, the name among them; derived ones never",
       [&] {
         auto* item = Make<Item>("a");
         item->count = 3;
         item->lit = true;
         item->serial = 7;
         item->SetTag(5);
         return item;
       },
       Bytes().Str("JItem").I32(0).U8(1).U8(0).I32(3).U8(4).U8(1).U8(kItemName).Str("a").U8(8).I32(5).U8(255).I32(0)},
      {"children before the parent's members, each a whole record",
       [&] {
         auto* box = Make<Box>("b");
         box->title = "T";
         Make<Item>("c", box)->scale = 2.0f;
         return box;
       },
       Bytes()
           .Str("JBox")
           .I32(1)
           .Str("JItem").I32(0).U8(1).U8(1).F32(2.0f).U8(kItemName).Str("c").U8(255).I32(0)
           .U8(1).U8(0).Str("T").U8(1 + kItemName).Str("b").U8(255).I32(0)},
      {"custom data after the end marker",
       [&] {
         auto* blob = Make<Blob>("d");
         blob->values = {9, 8};
         return blob;
       },
       Bytes().Str("JBlob").I32(0).U8(1).U8(0).Str("d").U8(255).I32(2).I32(9).I32(8).I32(0)},
      {"254 members: 8-bit indices",
       [&] {
         auto* wide = Keep(new Slotted<242>);
         wide->slots[241] = 1;
         return wide;
       },
       Bytes().Str("JWide254").I32(0).U8(1).U8(241).I32(1).U8(255).I32(0)},
      {"255 members: 16-bit indices and the 0xFFFF marker",
       [&] {
         auto* wide = Keep(new Slotted<243>);
         wide->slots[242] = 1;
         wide->SetTag(2);
         return wide;
       },
       Bytes().Str("JWide255").I32(0).U8(2).U16(242).I32(1).U16(243 + 2).I32(2).U16(0xFFFF).I32(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Record(c.make()), c.expected.Get());
  }
}

TEST_F(FormatTest, RecordsOfEitherClassNameFormAreRead) {
  // Records carry the registered name now ("JItem"); those written with the bare key before
  // ("item") load as well, and so does a word padded with zero bytes.
  for (const std::string& class_name : {std::string("JItem"), std::string("item"), std::string("item\0\0", 6)}) {
    SCOPED_TRACE(class_name.size());
    const Bytes bytes = Bytes().Str(class_name).I32(0).U8(1).U8(kItemName).Str("x").U8(255).I32(0);
    JObject* read = ReadRecord(bytes.Get());
    ASSERT_NE(read, nullptr);
    EXPECT_NE(ObjectCast<Item>(read), nullptr);
    EXPECT_STREQ(read->GetName(), "x");
    EXPECT_EQ(Record(read), Bytes().Str("JItem").I32(0).U8(1).U8(kItemName).Str("x").U8(255).I32(0).Get());
  }
}

TEST_F(FormatTest, ConnectionsAreWrittenByTheDeclaringSideOnly) {
  auto* top = new Item;
  top->AddRef();
  top->SetName("top");
  auto* a = Make<Item>("a", top);
  auto* b = Make<Item>("b", top);
  ASSERT_TRUE(signal_->ConnectOut(a, a->GetClassInfo()->FindMember("Count"), "b.Count"));  // ">>" at a
  ASSERT_TRUE(signal_->ConnectIn(b, b->GetClassInfo()->FindMember("Lit"), "a.Lit"));       // "<<" at b
  ASSERT_TRUE(signal_->Connect(a, "Scale", b, "Scale"));                                  // direct, from a

  const auto list_of = [](JObject* object) {
    MemOutStream out;
    EXPECT_TRUE(WriteConnectionsBinary(object, out));
    return Contents(out);
  };
  EXPECT_EQ(list_of(a), Bytes().I32(2).Str("Count").I32(2).Str("b.Count").Str("Scale").I32(0).Str("top.b.Scale").Get());
  EXPECT_EQ(list_of(b), Bytes().I32(1).Str("Lit").I32(1).Str("a.Lit").Get());
  const std::vector<uint8_t> bytes = Record(top);
  top->Release();  // the originals go, so the copy's paths can only find the copy

  // Read back: each declared connection once, at its declaring end; the direct one is dropped.
  JObject* copy = ReadRecord(bytes);
  ASSERT_NE(copy, nullptr);
  copy->InitTree();
  JObject* a2 = copy->GetChild(0);
  JObject* b2 = copy->GetChild(1);
  int32_t outs = 0;
  int32_t ins = 0;
  for (JObject* end : {a2, b2}) {
    std::vector<const Connection*> connections;
    signal_->ConnectionsOf(end, connections);
    for (const Connection* c : connections) {
      EXPECT_EQ(c->source_object, a2);
      EXPECT_EQ(c->target_object, b2);
      ++(c->kind == ConnectionKind::Out ? outs : ins);
    }
  }
  EXPECT_EQ(outs, 2);  // one connection each, listed under both of its ends
  EXPECT_EQ(ins, 2);
  // The copy writes the declared ones again, as they were read.
  EXPECT_EQ(list_of(a2), Bytes().I32(1).Str("Count").I32(2).Str("b.Count").Get());
  EXPECT_EQ(list_of(b2), Bytes().I32(1).Str("Lit").I32(1).Str("a.Lit").Get());
}

TEST_F(FormatTest, TreesComeBackAsTheyWere) {
  auto* top = Make<Box>("top");
  top->title = "a <title> & \"more\"";
  top->SetVisible(false);
  auto* item = Make<Item>("first", top);
  item->count = -4;
  item->scale = 0.25f;
  item->side = 1;
  item->label = InlineString(std::string(40, 'x'));
  auto* blob = Make<Blob>("blob", top);
  blob->values = {1, 2, 3};
  Make<Item>("leaf", Make<Box>("inner", top));
  const std::string expected = Dump(top);

  JObject* copy = ReadRecord(Record(top));
  EXPECT_EQ(Dump(copy), expected);
  EXPECT_NE(copy, top);
}

TEST_F(FormatTest, ReadingIntoATarget) {
  auto* stored = Make<Box>("stored");
  stored->count = 2;
  Make<Item>("new", stored);
  const std::vector<uint8_t> bytes = Record(stored);

  // The same class, or a class derived from the stored one: the target keeps its identity.
  auto* same = Make<Box>("same");
  Make<Item>("old", same);
  EXPECT_EQ(ReadRecord(bytes, same), same);
  EXPECT_EQ(Dump(same), Dump(stored));

  // A record whose children cannot all be read gives the target its own children back.
  auto* keeper = Make<Box>("keeper");
  Make<Item>("mine", keeper);
  Make<Item>("yours", keeper);
  const std::string kept = Dump(keeper);
  const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 16);  // inside the stored child
  {
    LogCapture log;
    EXPECT_EQ(ReadRecord(cut, keeper), nullptr);
  }
  EXPECT_EQ(Dump(keeper), kept);
  EXPECT_EQ(keeper->GetChild(0)->GetParent(), keeper);

  // A target of a base class, or of another class, is refused before anything changes.
  const std::vector<uint8_t> of_item = Record(Make<Item>("item"));
  for (JObject* target : {static_cast<JObject*>(Make<Item>("base")), static_cast<JObject*>(Make<Blob>("other"))}) {
    Make<Item>("kept", target);
    const std::string before = Dump(target);
    LogCapture log;
    EXPECT_EQ(ReadRecord(bytes, target), nullptr);
    EXPECT_EQ(Dump(target), before);
    EXPECT_EQ(log.Messages().size(), 1u);
  }
  auto* derived = Make<Box>("derived");
  EXPECT_EQ(ReadRecord(of_item, derived), derived);
  EXPECT_EQ(derived->GetName(), std::string("item"));
}

TEST_F(FormatTest, ModeZeroReadsEveryMemberInOrder) {
  RegisterClassOf<Slotted<2>>("JPair");
  // JObject's members in mode 0: Name, Type (no binary form), Tag, Visible, Enabled,
  // SignalSink, DrawBounds, Index (derived, but read), four methods (nothing).
  const Bytes bytes = Bytes()
                          .Str("pair").I32(0).U8(0)
                          .I32(11).I32(22)
                          .Str("p").I32(3).U8(1).U8(1).U8(0).U8(0).I32(0)
                          .I32(0);
  auto* copy = static_cast<Slotted<2>*>(ReadRecord(bytes.Get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->slots[0], 11);
  EXPECT_EQ(copy->slots[1], 22);
  EXPECT_EQ(copy->GetName(), std::string("p"));
  EXPECT_EQ(copy->GetTag(), 3);
}

TEST_F(FormatTest, BrokenRecordsEndTheWholeRead) {
  auto* top = Make<Box>("top");
  Make<Item>("a", top)->label = "text";
  auto* blob = Make<Blob>("b", top);
  blob->values = {5};
  ASSERT_TRUE(signal_->ConnectOut(top, top->GetClassInfo()->FindMember("Count"), "a.Count"));
  const std::vector<uint8_t> good = Record(top);

  // Every truncation fails cleanly, with one error line and no object left behind.
  for (size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    LogCapture log;
    EXPECT_EQ(ReadRecord(cut), nullptr);
    EXPECT_EQ(log.Messages().size(), 1u);
  }

  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  };
  const Bytes end = Bytes().U8(1).U8(255).I32(0);
  const std::vector<Case> cases = {
      {"an unknown class in a child",
       Bytes().Str("item").I32(1).Str("gadget").I32(0).Append(end.Get()).Append(end.Get()),
       "unknown class <gadget>"},
      // A class name quoted whole and on its line, however damaged.
      {"a class name holding a line break and a zero byte",
       Bytes().Str(std::string("JQ\n00:00:01 ERROR:   lost\0more", 30)).I32(0).Append(end.Get()),
       "unknown class <JQ\\x0a00:00:01 ERROR:   lost\\x00"},
      {"more entries than members", [] {
         Bytes b = Bytes().Str("item").I32(0).U8(1);
         for (int i = 0; i < 19; ++i) b.U8(8).I32(i);
         return b.U8(255).I32(0);
       }(),
       "more member entries than <item> has members"},
      {"an absurd child count", Bytes().Str("item").I32(0x7fffffff).Append(end.Get()), "a child count of 2147483647"},
      {"a negative child count", Bytes().Str("item").I32(-1).Append(end.Get()), "a child count of -1"},
      {"an absurd connection count", Bytes().Str("item").I32(0).U8(1).U8(255).I32(100000), "connection list"},
      {"an unknown index mode", Bytes().Str("item").I32(0).U8(7).I32(0), "unknown member index mode 7"},
      {"a value that lies about its length", Bytes().Str("item").I32(0).U8(1).U8(2).I32(1000).Raw("ab").U8(255).I32(0),
       "the value of Label of <item> is cut short or corrupt"},
      {"custom data its reader refuses", Bytes().Str("blob").I32(0).U8(1).U8(255).I32(-5).I32(0),
       "the custom data of <> could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_EQ(ReadRecord(c.bytes.Get()), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find(c.message), std::string::npos) << log.Messages()[0];
  }
}

// A member index past the class's members (one a newer build added) ends that record's
// members there; its custom data, connections and the records after it are read on, and one
// warning names the stream.
TEST_F(FormatTest, AMemberIndexPastTheClassEndsThatRecordsMembers) {
  const Bytes bytes = Bytes()
                          .Str("box").I32(2)
                          .Str("item").I32(0).U8(1).U8(kItemName).Str("first").U8(18).I32(0)
                          .Str("item").I32(0).U8(1).U8(kItemName).Str("second").U8(255).I32(0)
                          .U8(1).U8(0).Str("T").U8(1 + kItemName).Str("top").U8(200).I32(0);
  LogCapture log;
  JObject* read = ReadRecord(bytes.Get());
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->GetName(), "top");
  EXPECT_STREQ(static_cast<Box*>(read)->title.c_str(), "T");
  ASSERT_EQ(read->NumChildren(), 2);
  EXPECT_STREQ(read->GetChild(0)->GetName(), "first");
  EXPECT_STREQ(read->GetChild(1)->GetName(), "second");
  ASSERT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
  EXPECT_NE(log.Messages()[0].find("member index 18 is beyond the 18 members of <item>"), std::string::npos)
      << log.Messages()[0];
  EXPECT_NE(log.Lines()[0].find("WARNING"), std::string::npos) << log.Lines()[0];
}

TEST_F(FormatTest, NestingIsBoundedBothWays) {
  const auto chain = [&](int32_t levels) {
    JObject* top = Make<Item>("level");
    JObject* parent = top;
    for (int32_t i = 1; i < levels; ++i) parent = Make<Item>("level", parent);
    return top;
  };
  EXPECT_EQ(Dump(ReadRecord(Record(chain(kMaxRecordDepth)))), Dump(chain(kMaxRecordDepth)));

  LogCapture log;
  MemOutStream out;
  EXPECT_FALSE(WriteObjectRecord(out, chain(kMaxRecordDepth + 1), true, true));
  // A record nested one level too deep, made by hand.
  Bytes deep;
  for (int32_t i = 0; i <= kMaxRecordDepth; ++i) deep.Str("item").I32(i < kMaxRecordDepth ? 1 : 0);
  for (int32_t i = 0; i <= kMaxRecordDepth; ++i) deep.U8(1).U8(255).I32(0);
  EXPECT_EQ(ReadRecord(deep.Get()), nullptr);
  EXPECT_TRUE(log.Contains("nested deeper than " + std::to_string(kMaxRecordDepth) + " levels"));
}

// --- The data tail ---

std::vector<uint8_t> TailOf(JObject* root) {
  MemOutStream out;
  EXPECT_TRUE(WriteDataTail(out, root));
  return Contents(out);
}

void ReadTail(const std::vector<uint8_t>& bytes, JObject* root) {
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(bytes[0], 0);
  ReadDataTail(bytes.data() + 1, static_cast<int32_t>(bytes.size() - 1), root);
}

TEST_F(FormatTest, DataTailLayoutAndWarnings) {
  auto* top = Make<Item>("top");
  Make<Item>("plain", top);
  EXPECT_TRUE(TailOf(top).empty());  // no custom data: no NUL, no "RAWD"

  Make<Blob>("x", top)->values = {7};
  auto* unnamed = new Blob;
  unnamed->values = {1};
  top->AddChild(unnamed);
  LogCapture log;
  EXPECT_EQ(TailOf(top), Bytes().U8(0).Raw("RAWD").Str("x").I32(8).I32(1).I32(7).Get());
  EXPECT_EQ(log.Messages(), Texts{"Trying to serialize binary data for unnamed object, while saving object tree: top"});
}

TEST_F(FormatTest, DataTailGoesBackToItsObjects) {
  auto* top = Make<Item>("top");
  auto* first = Make<Blob>("twin", top);
  first->values = {1, 2};
  auto* inner = Make<Item>("inner", top);
  auto* second = Make<Blob>("twin", inner);
  second->values = {3};
  auto* other = Make<Blob>("other", top);
  other->values = {4, 5, 6};
  const std::vector<uint8_t> tail = TailOf(top);

  for (Blob* blob : {first, second, other}) blob->values.clear();
  first->read_limit = 1;  // reads less than its block: the next block is still found
  ReadTail(tail, top);
  EXPECT_EQ(first->values, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(second->values, std::vector<int32_t>{3});
  EXPECT_EQ(other->values, (std::vector<int32_t>{4, 5, 6}));

  // A namesake without data, earlier in the tree or spelt in another case, keeps its place:
  // the blocks stay with the objects that wrote them.
  auto* shelf = Make<Item>("shelf");
  auto* bare = Make<Blob>("Pic", shelf);
  auto* holder = Make<Blob>("pic", shelf);
  holder->values = {9};
  const std::vector<uint8_t> shelf_tail = TailOf(shelf);
  holder->values.clear();
  ReadTail(shelf_tail, shelf);
  EXPECT_TRUE(bare->values.empty());
  EXPECT_EQ(holder->values, std::vector<int32_t>{9});

  // Blocks for objects that are not there are skipped with a warning.
  auto* elsewhere = Make<Item>("elsewhere");
  auto* single = Make<Blob>("twin", elsewhere);
  LogCapture log;
  ReadTail(tail, elsewhere);
  EXPECT_EQ(single->values, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(log.Messages(),
            (Texts{"Could not find object twin while unserializing binary data in subtree: elsewhere",
                   "Could not find object other while unserializing binary data in subtree: elsewhere"}));
}

TEST_F(FormatTest, BrokenDataTailsStopQuietly) {
  auto* top = Make<Item>("top");
  auto* blob = Make<Blob>("b", top);
  blob->values = {1, 2};
  Make<Blob>("c", top)->values = {3};
  const std::vector<uint8_t> tail = TailOf(top);
  for (size_t length = 1; length < tail.size(); ++length) {
    SCOPED_TRACE(length);
    blob->values.clear();
    blob->reads = 0;
    LogCapture log;
    ReadDataTail(tail.data() + 1, static_cast<int32_t>(length - 1), top);
    // A block is read only when all of its bytes are there.
    EXPECT_EQ(blob->reads, length >= 1 + 4 + 5 + 4 + 12 ? 1 : 0);
  }
  // Not "RAWD": no tail at all.
  std::vector<uint8_t> wrong = tail;
  wrong[1] = 'X';
  blob->reads = 0;
  ReadDataTail(wrong.data() + 1, static_cast<int32_t>(wrong.size() - 1), top);
  EXPECT_EQ(blob->reads, 0);
}

}  // namespace
}  // namespace format_test
