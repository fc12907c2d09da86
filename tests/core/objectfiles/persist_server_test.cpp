// The persist server's files: finding and loading them, the records it keeps, localised
// texts, saving back, and reloading files that changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <utility>

#include <string>
#include <vector>

#include "core/base/super_fast_hash.h"
#include "persist_test_classes.h"
#include "platform/system/stop_signals.h"
#include "support/current_folder.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using Texts = std::vector<std::string>;

const char* const kDoor = R"(widget "door" { count = 1; widget "knob" { text = "#KNOB" } })";

// A list whose "Rows" setter rebuilds its rows, as a list box does: rows read before the
// setter (and their connections) are gone by the end of the load.
class RowList : public JObject {
  ENGINE_CLASS(RowList)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindIntAccessor(info, "Rows", &RowList::GetRows, &RowList::SetRows);
  }

  int32_t GetRows() const { return rows; }
  void SetRows(int32_t count) {
    rows = count;
    RemoveAllChildren();
    for (int32_t i = 0; i < count; ++i) AddChild(new JObject);
  }

  int32_t rows = 0;
};

// Its "Part" setter loads another file and, unless asked to keep it, lets it go at once.
class PartLoader : public JObject {
  ENGINE_CLASS(PartLoader)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindStringAccessor(info, "Part", &PartLoader::GetPart, &PartLoader::SetPart);
  }

  const char* GetPart() const { return ""; }
  void SetPart(const char* name) {
    JObject* part = g_persist_interface->Load(name, nullptr);
    if (!part) return;
    part->AddRef();
    if (keep_parts) {
      AddChild(part);
      connected_when_built = part->NumChildren() == 2 && part->GetChild(0)->SetMemberText("Flag", "false") &&
                             !part->GetChild(1)->IsVisible();
    }
    part->Release();
  }

  static inline bool keep_parts = false;
  static inline bool connected_when_built = false;
};

// Closes (leaves its parent, which held the only count) when it is hidden.
class Popup : public JObject {
  ENGINE_CLASS(Popup)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindMethod(info, "OnVisible", &Popup::OnVisible);
  }

  void OnVisible() {
    if (!IsVisible() && GetParent()) GetParent()->RemoveChild(this);
  }
};

// A caption that says when its text changes, and a list that rebuilds its rows on that.
class Caption : public JObject {
  ENGINE_CLASS(Caption)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindStringAccessor(info, "Text", &Caption::GetText, &Caption::SetText);
  }

  const char* GetText() const { return text.c_str(); }
  void SetText(const char* value) {
    text = value;
    Emit("Text");
  }

  InlineString text;
};

class Menu : public JObject {
  ENGINE_CLASS(Menu)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindMethod(info, "Rebuild", &Menu::Rebuild);
  }

  void Rebuild() {
    RemoveAllChildren();
    AddChild(new JObject);
  }
};

class PersistFiles : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    files_ = Keep(new JFileServer);
  }

  // Makes "media" the search path; its index is built now, so files are written before.
  void IndexMedia() { ASSERT_TRUE(files_->AddSearchPath(folder_.Native("media").c_str())); }

  // Loads through the persist server and keeps the result.
  JObject* LoadFile(const std::string& name, JObject* target = nullptr) {
    return Keep(persist_->Load(name.c_str(), target));
  }

  TempFolder folder_;
  JFileServer* files_ = nullptr;
};

TEST(PersistKinds, FollowTheExtension) {
  struct Case {
    const char* extension;
    ObjectFileKind kind;
  };
  const std::vector<Case> cases = {
      {"txml", ObjectFileKind::Xml},       {"TJML", ObjectFileKind::Jml},   {"tbin", ObjectFileKind::Binary},
      {"tmdl", ObjectFileKind::Model},     {"tbm", ObjectFileKind::Model},  {"tanm", ObjectFileKind::Animation},
      {"Tba", ObjectFileKind::Animation},  {"txt", ObjectFileKind::Unknown}, {"", ObjectFileKind::Unknown},
      {nullptr, ObjectFileKind::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(KindFromExtension(c.extension), c.kind) << (c.extension ? c.extension : "null");
}

TEST_F(PersistFiles, LoadsByNameThroughTheSearchPathsAndKeepsARecord) {
  folder_.WriteFile("media/doors/door.tjml", kDoor);
  IndexMedia();
  JObject* door = LoadFile("door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(DumpTree(door), R"(widget "door"(1,1,,Left)[widget "knob"(0,1,#KNOB,Left)])");
  ASSERT_EQ(persist_->Scripts().size(), 1u);
  const ScriptRecord& record = persist_->Scripts()[0];
  EXPECT_STREQ(record.name.c_str(), "door");
  EXPECT_EQ(record.root.Get(), door);
  EXPECT_EQ(record.kind, ObjectFileKind::Jml);
  EXPECT_EQ(record.hash, static_cast<int32_t>(SuperFastHash(kDoor, static_cast<int32_t>(std::string(kDoor).size()))));
  EXPECT_NE(std::string(record.path.c_str()).find("door.tjml"), std::string::npos);
  EXPECT_TRUE(record.complete);
  EXPECT_EQ(persist_->FindScriptRecord(door), &record);
  EXPECT_EQ(persist_->FindScriptRecord(door->GetChild(0)), nullptr);
}

TEST_F(PersistFiles, FindsTheFileItIsAskedFor) {
  folder_.WriteFile("media/both.tjml", "widget \"text\" {}");
  {
    auto* binary = Keep(new Widget);
    binary->SetName("binary");
    MemOutStream out;
    ASSERT_TRUE(persist_->Save(binary, out, ObjectFileKind::Binary));
    out.Flush();
    folder_.WriteFile("media/both.tbin",
                      std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used())));
  }
  folder_.WriteFile("media/here.tjml", "widget \"media copy\" {}");
  folder_.WriteFile("work/here.tjml", "widget \"current folder\" {}");
  folder_.WriteFile("media/sub/deep.tjml", "widget \"deep\" {}");
  IndexMedia();
  const CurrentFolder current(folder_.Path() / "work");
  // Without an extension the binary file comes first.
  EXPECT_STREQ(LoadFile("both")->GetName(), "binary");
  EXPECT_STREQ(LoadFile("here.tjml")->GetName(), "current folder");
  EXPECT_STREQ(LoadFile("both.tjml")->GetName(), "text");
  {
    // A folder in a name without extension is not looked for below the search paths.
    LogCapture log;
    EXPECT_EQ(LoadFile("sub/deep"), nullptr);
    EXPECT_EQ(log.Messages(), Texts{"Could not open script file: deep"});
  }
  EXPECT_STREQ(LoadFile("sub/deep.tjml")->GetName(), "deep");
}

TEST_F(PersistFiles, AFailedLoadLeavesNoRecord) {
  folder_.WriteFile("media/empty.tjml", "");
  folder_.WriteFile("media/notes.txt", "widget {}");
  folder_.WriteFile("media/zeros.tjml", std::string(64, '\0'));
  folder_.WriteFile("media/stranger.tjml", "nosuchclass \"x\" {}");
  IndexMedia();
  LogCapture log;
  EXPECT_EQ(LoadFile(""), nullptr);
  EXPECT_EQ(LoadFile("missing.tjml"), nullptr);
  EXPECT_EQ(LoadFile("empty.tjml"), nullptr);
  EXPECT_EQ(LoadFile("notes.txt"), nullptr);
  EXPECT_EQ(LoadFile("zeros.tjml"), nullptr);
  EXPECT_EQ(LoadFile("stranger.tjml"), nullptr);
  const auto engine_path = [&](const char* name) {
    std::string path = folder_.Native(name);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  };
  // The file is named once, with the reason, when no reader's line named it.
  EXPECT_EQ(log.Messages(), (Texts{"Could not open script file: missing.tjml",
                                   "Could not load object file <" + engine_path("media/empty.tjml") + ">: it is empty",
                                   "Could not load object file <" + engine_path("media/notes.txt") +
                                       ">: its extension names no object file format",
                                   "Could not load object file <" + engine_path("media/zeros.tjml") +
                                       ">: no object could be built from it",
                                   // the class's line names the file: it is not named again
                                   "Could not create object of class <nosuchclass> (named in stranger.tjml on line 1)"}));
  EXPECT_TRUE(persist_->Scripts().empty());
  log.Clear();
  persist_->ReloadScripts();
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(PersistFiles, LocalisesTextsOnLoadAndOnReload) {
  auto* strings = Keep(new JStringServer);
  const std::string table = "KNOB Brass knob\nHASH Number sign\n";
  strings->Parse(table.data(), table.size());
  folder_.WriteFile("media/door.tjml", R"(widget "door" { text = "#KNOB" widget "a" { text = "#" }
      widget "b" { text = "#NOKEY" } widget "c" { text = "plain #KNOB" } object "d" {} })");
  IndexMedia();
  LogCapture log;
  JObject* door = LoadFile("door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(DumpTree(door),
            R"(widget "door"(0,1,Brass knob,Left)[widget "a"(0,1,#,Left) widget "b"(0,1,#NOKEY,Left) )"
            R"(widget "c"(0,1,plain #KNOB,Left) object "d"])");
  // A key the table lacks keeps its text and is named where it was written; '#' alone is no key.
  EXPECT_EQ(log.Messages(),
            Texts{"Could not find the text of <#NOKEY> for <b>: strings.txt has no key NOKEY (named in door.tjml on line 2)"});

  folder_.WriteFile("media/door.tjml", R"(widget "door" { text = "#HASH" widget "a" { text = "#KNOB" } })");
  persist_->ReloadScripts();
  EXPECT_EQ(DumpTree(door), R"(widget "door"(0,1,Number sign,Left)[widget "a"(0,1,Brass knob,Left)])");
}

TEST_F(PersistFiles, ReloadRebuildsChangedFilesIntoTheSameRoot) {
  const std::string path = folder_.WriteFile("media/room.tjml", R"(widget "room" { widget "old" {} })");
  IndexMedia();
  JObject* room = LoadFile("room");
  ASSERT_NE(room, nullptr);
  JObject* old_child = room->GetChild(0);
  auto* watcher = Keep(new Widget);
  watcher->flag = true;
  ASSERT_TRUE(signal_->Connect(room, "Visible", watcher, "Flag"));
  room->SetVisible(false);
  ASSERT_FALSE(watcher->flag);
  watcher->flag = true;

  // Unchanged bytes: nothing happens.
  persist_->ReloadScripts();
  EXPECT_EQ(room->GetChild(0), old_child);
  EXPECT_TRUE(watcher->flag);

  folder_.WriteFile("media/room.tjml", R"(widget "room" { count = 5 widget "new" {} widget "more" {} })");
  persist_->ReloadScripts();
  EXPECT_EQ(DumpTree(room), R"(widget "room"(5,1,,Left)[widget "new"(0,1,,Left) widget "more"(0,1,,Left)])");
  EXPECT_FALSE(room->IsVisible());
  EXPECT_FALSE(watcher->flag);  // "Visible" was emitted
  EXPECT_EQ(persist_->Scripts()[0].root.Get(), room);

  // A file that is gone is reported by name; the tree stays.
  std::filesystem::remove(path);
  LogCapture log;
  persist_->ReloadScripts();
  EXPECT_EQ(log.Messages(), Texts{"Could not reload script file: room.tjml"});
  EXPECT_EQ(room->NumChildren(), 2);
}

TEST_F(PersistFiles, LoadingAFileIntoTheTreeItBuiltKeepsOneRecord) {
  folder_.WriteFile("media/room.tjml", R"(widget "room" { count = 1 })");
  IndexMedia();
  JObject* room = LoadFile("room");
  ASSERT_NE(room, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(persist_->Load("room", room), room);
  ASSERT_EQ(persist_->Scripts().size(), 1u);
  EXPECT_EQ(persist_->Scripts()[0].root.Get(), room);
  // Another tree from the same file is a record of its own.
  ASSERT_NE(LoadFile("room"), nullptr);
  EXPECT_EQ(persist_->Scripts().size(), 2u);
}

TEST_F(PersistFiles, AReloadedFileConnectsWithinItsOwnTree) {
  const char* const room_text = R"(widget "room" { widget "a" { flag = >>b.Visible } widget "b" {} })";
  JObject* other = LoadText(room_text);  // the same names, loaded first
  ASSERT_NE(other, nullptr);
  folder_.WriteFile("media/room.tjml", "widget \"room\" {}");
  IndexMedia();
  JObject* room = LoadFile("room");
  ASSERT_NE(room, nullptr);
  folder_.WriteFile("media/room.tjml", room_text);
  persist_->ReloadScripts();
  ASSERT_EQ(room->NumChildren(), 2);
  other->InitTree();
  room->InitTree();
  ASSERT_TRUE(room->GetChild(0)->SetMemberText("Flag", "false"));
  EXPECT_FALSE(room->GetChild(1)->IsVisible());
  EXPECT_TRUE(other->GetChild(1)->IsVisible());
}

TEST_F(PersistFiles, ObjectsThatASetterTakesAwayAreNotConnected) {
  RegisterClassOf<RowList>("JRowList");
  const std::string jml = R"(rowlist "list" { object "row" { visible = <<list.rows } rows = 2 })";
  const std::string xml =
      R"(<rowlist name="list" rows="2"><object name="row"><signal attr="visible" path="list.rows" dir="in"/></object></rowlist>)";
  for (const auto& [kind, text] : {std::pair{ObjectFileKind::Jml, jml}, std::pair{ObjectFileKind::Xml, xml}}) {
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    JObject* list = Keep(persist_->LoadFromStream(in, kind, nullptr, nullptr));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->NumChildren(), 2);
  }
  // A binary record of a list whose row has a connection, as a clone or a saved game has it.
  auto* list = Keep(new RowList);
  list->SetName("list");
  list->SetRows(1);
  ASSERT_TRUE(signal_->ConnectIn(list->GetChild(0), list->GetChild(0)->GetClassInfo()->FindMember("Visible"),
                                 "list.rows"));
  MemOutStream out;
  ASSERT_TRUE(persist_->Save(list, out, ObjectFileKind::Binary));
  out.Flush();
  MemInStream in(out.Block(), out.Used());
  JObject* copy = Keep(persist_->LoadFromStream(in, ObjectFileKind::Binary, nullptr, nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->NumChildren(), 1);
}

TEST_F(PersistFiles, AFileASetterLoadsIsATreeOfItsOwn) {
  RegisterClassOf<PartLoader>("JPartLoader");
  folder_.WriteFile("media/part.tjml", R"(widget "part" { widget "a" { flag = >>b.Visible } widget "b" {} })");
  IndexMedia();
  // Let go at once: its connections went with it instead of waiting for the outer tree.
  EXPECT_NE(LoadText(R"(partloader "holder" { part = "part" })"), nullptr);
  // Kept: it is connected within itself as soon as it is built.
  PartLoader::keep_parts = true;
  JObject* holder = LoadText(R"(partloader "holder" { part = "part" })");
  PartLoader::keep_parts = false;
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(PartLoader::connected_when_built);
}

TEST_F(PersistFiles, HooksRunByALoadMayTakeObjectsAway) {
  RegisterClassOf<Popup>("JPopup");
  RegisterClassOf<Caption>("JCaption");
  RegisterClassOf<Menu>("JMenu");
  Keep(new JStringServer);
  folder_.WriteFile("media/menu.tjml",
                    R"(menu "menu" { caption "caption" { text = >>menu.Rebuild; text = "#caption" } object "row" {} })");
  folder_.WriteFile("media/popup.tjml", R"(popup "popup" { visible = false; visible = >>OnVisible })");
  const std::string long_name(40, 'w');  // kept outside the value
  folder_.WriteFile("media/" + long_name + ".tjml", "widget \"" + long_name + "\" { count = 4 }");
  IndexMedia();

  // Localising the caption's text rebuilds the menu's rows under the walk.
  JObject* menu = LoadFile("menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->NumChildren(), 1);

  // Loading into an object by its own name, which the load sets again.
  auto* widget = Keep(new Widget);
  widget->SetName(long_name.c_str());
  EXPECT_EQ(persist_->Load(widget->GetName(), widget), widget);
  EXPECT_EQ(widget->count, 4);
  EXPECT_STREQ(persist_->Scripts().back().name.c_str(), long_name.c_str());

  // A popup loaded hidden and shown in a hud; its file is edited and read again, and showing it
  // as it was (hidden) closes it.
  auto* hud = Keep(new JObject);
  JObject* popup = persist_->Load("popup", nullptr);
  ASSERT_NE(popup, nullptr);
  hud->AddChild(popup);
  const WeakHandle popup_alive(popup);
  folder_.WriteFile("media/popup.tjml", R"(popup "popup" { visible = >>OnVisible; tag = 3 })");
  persist_->ReloadScripts();
  EXPECT_TRUE(popup_alive.IsEmpty());
  EXPECT_EQ(hud->NumChildren(), 0);
  persist_->SaveAll();
}

TEST_F(PersistFiles, SavesBackIntoTheFileItCameFrom) {
  const std::string path = folder_.WriteFile("media/door.tjml", kDoor);
  IndexMedia();
  JObject* door = LoadFile("door");
  ASSERT_NE(door, nullptr);
  static_cast<Widget*>(door)->count = 7;
  EXPECT_TRUE(door->SaveTree());
  EXPECT_EQ(folder_.ReadFile("media/door.tjml"), SaveText(door));
  EXPECT_NE(folder_.ReadFile("media/door.tjml").find("count     = 7;"), std::string::npos);

  // An object that is no file's root says so.
  LogCapture log;
  EXPECT_FALSE(persist_->SaveIntoOwnScript(door->GetChild(0)));
  EXPECT_EQ(log.Messages(), Texts{"PersistServer: could not save object <door.knob> into existing script"});
}

TEST_F(PersistFiles, APartlyReadFileIsNeverSavedOver) {
  const std::string broken = R"(widget "door" { count = 1 widget "knob" { count = = } widget "lost" {} })";
  folder_.WriteFile("media/door.tjml", broken);
  JObject* door = nullptr;
  IndexMedia();
  {
    LogCapture log;
    door = LoadFile("door");
    EXPECT_EQ(log.Messages(),
              Texts{"door.tjml(1): Error in script - parse error, expecting `tRightBracket'. Stopped at token (=)"});
  }
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(DumpTree(door), R"(widget "door"(1,1,,Left)[widget "knob"(0,1,,Left)])");
  ASSERT_EQ(persist_->Scripts().size(), 1u);
  EXPECT_FALSE(persist_->Scripts()[0].complete);

  LogCapture log;
  EXPECT_FALSE(persist_->SaveIntoOwnScript(door));
  persist_->SaveAll();
  EXPECT_EQ(folder_.ReadFile("media/door.tjml"), broken);
  ASSERT_EQ(log.Messages().size(), 2u);
  EXPECT_NE(log.Messages()[0].find("not saving <door>"), std::string::npos);

  // Mended on disk and reloaded, it may be saved again.
  folder_.WriteFile("media/door.tjml", kDoor);
  persist_->ReloadScripts();
  EXPECT_TRUE(persist_->Scripts()[0].complete);
  EXPECT_TRUE(persist_->SaveIntoOwnScript(door));
}

TEST_F(PersistFiles, SaveAllWritesOnlyWhatItCanWrite) {
  const std::string model = "widget \"model\" { count = 1 }";
  folder_.WriteFile("media/ship.tmdl", model);
  folder_.WriteFile("media/door.tjml", kDoor);
  folder_.WriteFile("media/gone.tjml", "widget \"gone\" {}");
  IndexMedia();
  JObject* ship = LoadFile("ship");
  JObject* door = LoadFile("door");
  ASSERT_NE(ship, nullptr);
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(persist_->Scripts()[0].kind, ObjectFileKind::Model);
  JObject* gone = persist_->Load("gone", nullptr);
  ASSERT_NE(gone, nullptr);
  gone->AddRef();
  gone->Release();  // its tree is gone: its file stays as it is

  static_cast<Widget*>(ship)->count = 2;
  static_cast<Widget*>(door)->count = 3;
  persist_->SaveAll();
  EXPECT_EQ(folder_.ReadFile("media/ship.tmdl"), model);
  EXPECT_EQ(folder_.ReadFile("media/door.tjml"), SaveText(door));
  EXPECT_EQ(folder_.ReadFile("media/gone.tjml"), "widget \"gone\" {}");
}

TEST_F(PersistFiles, SaveToFileReportsWhatCouldNotBeWritten) {
  auto* widget = Keep(new Widget);
  widget->SetName("w");
  const std::string existing = folder_.WriteFile("kept.tjml", "old bytes");
  LogCapture log;
  EXPECT_FALSE(persist_->SaveToFile(widget, existing.c_str(), ObjectFileKind::Unknown));
  EXPECT_FALSE(persist_->SaveToFile(widget, existing.c_str(), ObjectFileKind::Model));
  EXPECT_EQ(folder_.ReadFile("kept.tjml"), "old bytes");
  EXPECT_TRUE(log.Messages().empty());

  EXPECT_FALSE(persist_->SaveToFile(widget, folder_.Native("no/such/folder/w.tjml").c_str(), ObjectFileKind::Jml));
  EXPECT_FALSE(persist_->SaveToFile(widget, "/dev/full", ObjectFileKind::Jml));  // created, but every write fails
  EXPECT_EQ(log.Messages(), (Texts{"Could not save script file: w.tjml", "Could not save script file: full"}));

  EXPECT_TRUE(persist_->SaveToFile(widget, existing.c_str(), ObjectFileKind::Jml));
  EXPECT_EQ(folder_.ReadFile("kept.tjml"), "widget \"w\"\n{\n}\n");
}

// A stream whose size promises more than its reads give.
class ShortStream : public MemInStream {
 public:
  ShortStream(const std::string& bytes, int32_t claimed) : MemInStream(bytes.data(), static_cast<int32_t>(bytes.size())) {
    size_ = claimed;
  }
};

TEST_F(PersistTest, ALoadUsesTheBytesItReallyRead) {
  const std::string text = "widget \"w\" { count = 2 }";
  ShortStream in(text, static_cast<int32_t>(text.size()) + 100);
  int32_t hash = 0;
  JObject* widget = Keep(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, &hash));
  EXPECT_EQ(DumpTree(widget), R"(widget "w"(2,1,,Left))");
  EXPECT_EQ(hash, static_cast<int32_t>(SuperFastHash(text.data(), static_cast<int32_t>(text.size()))));
}

TEST_F(PersistFiles, LoadsABinaryFileFromDisk) {
  JObject* made = LoadText(R"(widget "room" { count = 3 widget "a" { flag = >>b.Visible } widget "b" {} })");
  ASSERT_NE(made, nullptr);
  MemOutStream out;
  ASSERT_TRUE(persist_->Save(made, out, ObjectFileKind::Binary));
  out.Flush();
  const std::string bytes(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  folder_.WriteFile("media/room.tbin", bytes);
  folder_.WriteFile("media/copy.tbin", bytes);
  folder_.WriteFile("media/cut.tbin", bytes.substr(0, bytes.size() - 6));
  IndexMedia();

  JObject* room = LoadFile("room");
  JObject* copy = LoadFile("copy");
  ASSERT_NE(room, nullptr);
  ASSERT_NE(copy, nullptr);
  const std::string tree = R"(widget "room"(3,1,,Left)[widget "a"(0,1,,Left) widget "b"(0,1,,Left)])";
  EXPECT_EQ(DumpTree(room), tree);
  EXPECT_EQ(DumpTree(copy), tree);
  ASSERT_EQ(persist_->Scripts().size(), 2u);
  EXPECT_EQ(persist_->Scripts()[0].kind, ObjectFileKind::Binary);
  EXPECT_EQ(persist_->Scripts()[0].hash, 0);

  // Each copy's connection binds within its own tree.
  room->InitTree();
  copy->InitTree();
  ASSERT_TRUE(copy->GetChild(0)->SetMemberText("Flag", "false"));
  EXPECT_FALSE(copy->GetChild(1)->IsVisible());
  EXPECT_TRUE(room->GetChild(1)->IsVisible());

  // A cut file names itself in the one error line.
  LogCapture log;
  EXPECT_EQ(LoadFile("cut"), nullptr);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_NE(log.Messages()[0].find("Could not read binary object record from "), std::string::npos);
  EXPECT_NE(log.Messages()[0].find("cut.tbin: "), std::string::npos) << log.Messages()[0];
  EXPECT_EQ(persist_->Scripts().size(), 2u);
}

// A stop asked from outside (TERM) while a file is read: the file, in any of the forms, is
// given up with one line saying why, and nothing of it is kept.
TEST_F(PersistFiles, AFileReadWhenTheProgramIsAskedToEndIsGivenUp) {
  JObject* made = LoadText(R"(widget "room" { count = 3 widget "a" { } widget "b" { widget "c" { } } })");
  ASSERT_NE(made, nullptr);
  for (const auto& [kind, name] : {std::pair{ObjectFileKind::Xml, "room.txml"}, std::pair{ObjectFileKind::Binary, "room.tbin"}}) {
    MemOutStream out;
    ASSERT_TRUE(persist_->Save(made, out, kind));
    out.Flush();
    folder_.WriteFile(std::string("media/") + name,
                      std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used())));
  }
  folder_.WriteFile("media/room.tjml", R"(widget "room" { count = 3 widget "a" { } widget "b" { widget "c" { } } })");
  IndexMedia();
  const size_t records = persist_->Scripts().size();
  const platform::StopSignals stop_signals;
  std::raise(SIGTERM);
  for (const char* name : {"room.tjml", "room.txml", "room.tbin"}) {
    LogCapture log;
    EXPECT_EQ(LoadFile(name), nullptr) << name;
    ASSERT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
    EXPECT_TRUE(log.Messages()[0].starts_with("Stopped reading <")) << log.Messages()[0];
    EXPECT_TRUE(log.Messages()[0].ends_with(std::string(name) + ">: the program is ending")) << log.Messages()[0];
  }
  EXPECT_EQ(persist_->Scripts().size(), records);
}

TEST_F(PersistFiles, AReferenceBlockLoadsAnotherFileAndIsWrittenBackAsOne) {
  folder_.WriteFile("media/door.tjml", R"(widget "door" { widget "brass"; widget "other" {} })");
  folder_.WriteFile("media/brass.tjml", R"(widget "knob" { count = 4 })");  // named by the reference
  IndexMedia();
  JObject* door = LoadFile("door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(DumpTree(door), R"(widget "door"(0,1,,Left)[widget "brass"(4,1,,Left) widget "other"(0,1,,Left)])");
  EXPECT_EQ(persist_->Scripts().size(), 2u);
  EXPECT_EQ(SaveText(door),
            "widget \"door\"\n"
            "{\n"
            "    widget \"brass\";\n"
            "    widget \"other\"\n"
            "    {\n"
            "    }\n"
            "}\n");
}

TEST_F(PersistFiles, AReloadedReferenceBlockTakesTheRecordOfTheTreeItReplaces) {
  folder_.WriteFile("media/door.tjml", R"(widget "door" { widget "brass"; })");
  folder_.WriteFile("media/brass.tjml", R"(widget "knob" { count = 4 })");
  IndexMedia();
  JObject* door = LoadFile("door");
  ASSERT_NE(door, nullptr);
  ASSERT_EQ(persist_->Scripts().size(), 2u);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    folder_.WriteFile("media/door.tjml", "widget \"door\" { count = " + std::to_string(round) + " widget \"brass\"; }");
    persist_->ReloadScripts();
    ASSERT_EQ(door->NumChildren(), 1);
    JObject* brass = door->GetChild(0);
    EXPECT_EQ(persist_->Scripts().size(), 2u) << "the knob's file keeps one record";
    const ScriptRecord* record = persist_->FindScriptRecord(brass);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name.c_str(), "brass");
    EXPECT_NE(SaveText(door).find("    widget \"brass\";\n"), std::string::npos) << "still a reference";
  }
}

// A reference block whose file is nowhere is named in one short line that says where it stands.
// A quote lost in a file is named once where its text begins; nothing after it is read as
// reference blocks.
TEST_F(PersistFiles, AReferenceThatCannotBeOpenedIsNamedWithTheFileAndLineOfIt) {
  folder_.WriteFile("media/door.tjml",
                    "widget \"door\"\n"
                    "{\n"
                    "    widget \"other\" {}\n"
                    "    widget \"" + std::string(100, 'k') + "\";\n"
                    "    widget \"knob\n"  // the quote after the name is lost
                    "    {\n"
                    "        text = \"brass\";\n"
                    "    }\n"
                    "}\n");
  IndexMedia();
  LogCapture log;
  EXPECT_EQ(DumpTree(LoadFile("door")), R"(widget "door"(0,1,,Left)[widget "other"(0,1,,Left)])");
  EXPECT_EQ(log.Messages(), (Texts{"door.tjml(5): Error in script - the text begun on this line is not closed: the "
                                   "file's double quotes do not pair up",
                                   "Could not load widget <" + std::string(64, 'k') +
                                       "...>: no object file of that name is among the media (named in door.tjml on line 4)"}));
  // Asked for by a caller, not by a file, the name stands alone.
  log.Clear();
  EXPECT_EQ(LoadFile("nowhere\nat all"), nullptr);
  EXPECT_EQ(log.Messages(), Texts{"Could not open script file: nowhere..."});
}

// Refused with the line of the reference that closes the ring, and the files it runs through;
// each ring once, whichever of its files is loaded first or again.
TEST_F(PersistFiles, AReferenceBackToAFileBeingLoadedIsRefused) {
  folder_.WriteFile("media/self.tjml", "widget \"self\" {\n  widget \"self\";\n  widget \"after\" {}\n}\n");
  folder_.WriteFile("media/ping.tjml", "widget \"ping\" {\n  widget \"pong\";\n}\n");
  folder_.WriteFile("media/pong.tjml", "widget \"pong\" {\n\n  widget \"ping\";\n}\n");
  folder_.WriteFile("media/one.tjml", "widget \"one\" { widget \"two\"; }\n");
  folder_.WriteFile("media/two.tjml", "widget \"two\" { widget \"three\"; }\n");
  folder_.WriteFile("media/three.tjml", "widget \"three\" {\n  widget \"one\";\n}\n");
  IndexMedia();
  struct Case {
    const char* file;
    const char* tree;
    const char* message;  // after the file's path; empty: nothing said
  };
  const Case cases[] = {
      {"self", R"(widget "self"(0,1,,Left)[widget "after"(0,1,,Left)])",
       "self.tjml>: it refers back to itself (named in self.tjml on line 2)"},
      {"ping", R"(widget "ping"(0,1,,Left)[widget "pong"(0,1,,Left)])",
       "ping.tjml>: it refers back to itself through pong.tjml (named in pong.tjml on line 3)"},
      {"pong", R"(widget "pong"(0,1,,Left)[widget "ping"(0,1,,Left)])", ""},  // the same ring
      {"one", R"(widget "one"(0,1,,Left)[widget "two"(0,1,,Left)[widget "three"(0,1,,Left)]])",
       "one.tjml>: it refers back to itself through two.tjml, three.tjml (named in three.tjml on line 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    EXPECT_EQ(DumpTree(LoadFile(c.file)), c.tree);
    const std::vector<std::string> lines = log.Messages();
    if (!*c.message) {
      EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].starts_with("Could not load script file <")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(c.message)) << lines[0];
  }
}

}  // namespace
