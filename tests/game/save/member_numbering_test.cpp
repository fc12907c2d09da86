// The member numbering of every class a save slot holds. A binary object record names each
// member it writes by its place in its class chain: the class's own members in binding order,
// then its base class's, and so on up to the object's own. The order of every saved class's
// members is therefore part of every slot ever saved: a member added, moved or dropped renumbers
// every member after it, and the slots of the builds before read the wrong values into the
// wrong members (or stop). Each class the demo game's saved tree holds, and each class the game
// module registers, is walked here against the member tables of the format.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/members/member.h"
#include "core/objects/class_info.h"
#include "core/objects/object_lookup.h"
#include "game/game_fixture.h"
#include "game/quest/quest_game.h"

namespace {

// A class's own members in binding order, ":d" marking a derived one (never written).
struct ClassMembers {
  // Matched against the class name ignoring case, so "QuestGame" and "questgame" find the same
  // entry.
  const char* name;
  // The table's name of the base class; the empty string marks the root, for which no entry has
  // that name, so the chain walk in Expected stops there.
  const char* base;
  // Only the members the class binds itself, in binding order, compared lower-cased; an empty list
  // means the class adds no members of its own.
  std::vector<const char*> members;
};

// The order inside each list is the format: moving a name here without moving it in the binding
// (or the reverse) fails the test, just as it would misnumber saved slots.
const ClassMembers kSavedClasses[] = {
    {"object", "",
     {"Name", "Type", "Tag", "Visible", "Enabled", "SignalSink", "DrawBounds", "Index:d", "Render", "RenderTree",
      "InitTree", "SaveTree"}},
    {"widget", "object",
     {"Text", "Extents", "Pivot", "PivotAbs:d", "Position:d", "PositionAbs:d", "Font", "FontID:d", "FontHeight",
      "FilterFont", "FgColor", "BgColor", "HoverFgColor", "HoverBgColor", "DisableFgColor", "DisableBgColor",
      "BlendAdd", "Cursor", "Alpha:d", "BgAlpha:d", "AlwaysCacheSkin", "ConsumeEvents", "ClipToExt", "HasFocus",
      "Draggable", "XAlign", "YAlign", "Focusable", "SkinPack", "SkinFrame", "Left:d", "Top:d", "Width:d",
      "Height:d", "ExtentsAbs:d", "OnHover", "OnStopHover", "OnLBDown", "OnLBUp", "OnLBClick", "OnLBDblClick",
      "OnMBDown", "OnMBUp", "OnMBClick", "OnMBDblClick", "OnRBDown", "OnRBUp", "OnRBClick", "OnRBDblClick"}},
    {"dialog", "widget",
     {"Modal", "Floating", "DefaultFocus", "OnOK", "OnCancel", "Show", "OnShow", "Close", "OnClose"}},
    {"location", "dialog", {"CameraFOV", "CameraTilt", "CameraDist", "ShadowColor", "LightDir"}},
    {"questgame", "widget",
     {"GameTitle", "CurLocation", "Character", "SaveGameExists", "CharName", "SaveGameText", "SaveRoot",
      "StartNewGame", "Quit", "Load", "Save", "Pause", "TogglePause", "Unpause", "OnInit", "ReloadCurLocation",
      "OnChangeLocation", "HideCurLocation", "ShowCurLocation", "CloseCurLocation"}},
    {"questsettings", "object",
     {"Load", "Save", "PlayMusic", "PlaySounds", "MusicVolume", "SoundVolume", "Tier", "Text"}},
    {"queststate", "object", {"CharName"}},
    {"character", "widget",
     {"State", "Dir", "Position", "CurIdle", "CurIdleDuration", "IdleStates", "IdleParam", "PrevPos", "CurTime"}},
    {"charcontrol", "widget",
     {"Char", "TopScale", "BotScale", "TopHorizon", "BotHorizon", "MoveSpeed", "RotSpeed", "CurTime",
      "CharState", "Path", "MoveState", "StartPos", "DestPos", "StartDir", "DestDir", "DirDelta", "Is3D",
      "RunDistance", "RunSpeed"}},
    {"areacontrol", "charcontrol", {"Contour"}},
    {"mazecontrol", "charcontrol", {}},
    {"movechar", "animation", {"Immediately", "Teleport", "CharControl", "Position", "Dir"}},
    {"setlocation", "animation", {"Location", "CharDir", "CharPos", "Delegate"}},
    {"glyph", "widget",
     {"Scale", "Position", "Rotation", "Mirrored", "PickChildren", "Color", "HideCursor", "DragMode", "PosX",
      "PosY", "PosZ", "DragStartX", "DragStartY", "OnStartDrag", "OnDrop", "StartDrag", "StopDrag"}},
    {"segment", "widget",
     {"Color", "Width", "ClickWidth", "Beg", "End", "BegX", "BegY", "BegZ", "EndX", "EndY", "EndZ"}},
    {"picture", "widget",
     {"Tile", "Stretch", "Mirror", "Rotation", "ZEnable", "AutoSize", "SpritePivot", "PixelPrecise"}},
    {"ripplepicture", "picture",
     {"RippleAxis", "Frequency", "Amplitude", "Fade", "FadeBias", "Offscreen", "TintChildren", "CellSide"}},
    {"swaypicture", "picture", {"Pivot", "Axis", "Frequency", "Amplitude", "Fade", "FadeBias"}},
    {"button", "widget",
     {"Pressed", "TwoState", "PressDX", "PressDY", "GlyphPack", "GlyphFrame", "NormalFrame", "PressedFrame",
      "HoverFrame", "DisabledFrame", "Press", "Unpress", "ShadowColor", "ShadowShiftX", "ShadowShiftY",
      "PixelPrecise"}},
    {"polybutton", "button", {"Contour"}},
    {"hotspot", "polybutton", {"passive", "attractchar", "direction", "oncharin"}},
    {"label", "widget",
     {"TextXAlign", "TextYAlign", "MarginX", "MarginY", "ShadowColor", "ShadowShiftX", "ShadowShiftY",
      "WrapText", "RowsGap", "TemplateText", "Spacing"}},
    {"panel", "widget", {"OnLBDbl"}},
    {"switch", "widget", {"ActiveIdx", "Active"}},
    {"cursor", "switch", {"HideSysCursor", "Position"}},
    {"shortcut", "widget", {"Key", "XKey", "Control", "Alt", "Shift", "Action"}},
    {"animation", "object",
     {"Reentrant", "Looped", "Parallel", "AutoPlay", "Duration", "MinDuration", "MaxDuration", "StartTime",
      "NLoops", "PlayMode", "Playing", "CurTime", "CurChild:d", "CurLoop:d", "Play", "Stop", "SkipChild", "Wrap",
      "Paused", "Tempo", "State"}},
    {"script", "animation", {"Script", "Result", "Dispatchtable", "Reload", "Dispatch"}},
    {"fade", "animation", {"Mode", "Color", "FadeObject", "FadeColor"}},
    {"anmsound", "animation", {"File"}},
    {"animinstance", "animation", {"Animation", "ModelInstance", "Model", "BlendInTime", "Section"}},
    {"setvar", "animation", {"Var", "Operation", "Value"}},
    {"setprop", "animation", {"Object", "Prop", "Value", "MinVal", "MaxVal", "SrcObject", "SrcProp"}},
    {"toggleprop", "animation", {"Object", "Prop"}},
    {"call", "animation", {"Object", "Method"}},
    {"var", "object", {"Value", "Default"}},
    {"modelinstance", "object",
     {"Model", "ModelID", "Scale", "Position", "Rotation", "HasShadow", "InstanceID", "Color", "ZBias",
      "Transparency", "AttachInstance", "AttachBone", "CameraPlacement", "PosX", "PosY", "PosZ"}},
    {"light", "object", {"PerPixel", "ID"}},
    {"ambient", "light", {"Color"}},
    {"dirlight", "light", {"Diffuse", "Specular", "Latitude", "Longitude"}},
    {"shadowpass", "object", {}},
    {"path", "object",
     {"Path", "Smooth", "MarkerT", "MarkerPos", "MarkerDir", "Length:d", "MarkerPosX:d", "MarkerPosY:d"}},
};

// A linear scan returning the first entry whose name equals the class name ignoring case; a class
// with no entry gives null, which the test reports as a saved class without a table.
const ClassMembers* Table(const ClassInfo& info) {
  for (const ClassMembers& entry : kSavedClasses) {
    if (info.ClassName().EqualsNoCase(entry.name)) return &entry;
  }
  return nullptr;
}

std::string Spelled(const Member& member) {
  // Members reported as derived get the same ":d" suffix the table uses, so a member switching
  // between derived and written shows up as a mismatch.
  return std::string(member.Name().View()) + (member.IsDerived() ? ":d" : "");
}

// The names the numbering gives, index by index: the class's own, then its base's, up the chain.
std::vector<std::string> Expected(const ClassMembers& entry) {
  // For "questgame" this yields its 20 own names, then widget's 49, then object's 12, giving 81
  // names with indices 0 to 80.
  std::vector<std::string> names;
  for (const ClassMembers* at = &entry; at;) {
    names.insert(names.end(), at->members.begin(), at->members.end());
    const ClassMembers* base = nullptr;
    // No break: if two entries shared a name the last would win, so names in the table are kept
    // unique.
    for (const ClassMembers& other : kSavedClasses) {
      // Exact comparison, unlike Table; it relies on the table spelling bases exactly as its
      // names.
      if (std::string(other.name) == at->base) base = &other;
    }
    // A base missing from the table ends the chain early here, leaving the list short, and the
    // deep-count assertion below then fails.
    at = base;
  }
  return names;
}

std::string Lower(std::string text) {
  // Plain ASCII lowering, so the comparison does not depend on the locale.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

class MemberNumberingTest : public GameTest {};

TEST_F(MemberNumberingTest, EverySavedClassNumbersItsMembersAsTheFormatDoes) {
  // The fixture's file server is replaced by one that searches the engine's real media, so the
  // demo game itself is loaded rather than in-memory text.
  files_ = Keep(new JFileServer);
  ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
  auto* game = Load<JQuestGame>("hollow_hill");
  ASSERT_NE(game, nullptr);
  // Starting a new game loads the first page, so its classes appear in the saved tree alongside
  // the game's own.
  ASSERT_TRUE(game->StartNewGame());
  std::set<const ClassInfo*> classes;
  // Every object of the saved subtree contributes its class; the set keeps each class once however
  // many objects share it.
  for (ObjectTreeIterator walk(game->SaveTree()); walk.Current(); walk.Next()) {
    classes.insert(walk.Current()->GetClassInfo());
  }
  // The game module's classes are added even if the demo's tree holds no object of them, so each
  // registered saved class is checked.
  for (const char* name : {"questgame", "questsettings", "queststate", "location", "character", "charcontrol",
                           "hotspot", "areacontrol", "setlocation", "movechar", "glyph", "segment", "ripplepicture",
                           "swaypicture", "mazecontrol"}) {
    // A name that is not registered inserts null, which the assertion at the top of the next loop
    // catches.
    classes.insert(Registry().FindClass(name));
  }
  // A guard that the demo loaded and the walk actually reached a real tree, rather than passing on
  // a near-empty set.
  ASSERT_GT(classes.size(), 30u) << "the demo's tree and the game's classes";
  for (const ClassInfo* info : classes) {
    ASSERT_NE(info, nullptr);
    SCOPED_TRACE(info->ClassName().c_str());
    // Each class of the chain as its table has it: its base and its own members.
    for (const ClassInfo* level = info; level; level = level->BaseClass()) {
      const ClassMembers* entry = Table(*level);
      ASSERT_NE(entry, nullptr) << "a saved class without a table: <" << level->ClassName().c_str() << ">";
      // The root's base name is compared with the table's empty string.
      EXPECT_TRUE(level->BaseClassName().EqualsNoCase(entry->base)) << level->ClassName().c_str();
      std::vector<std::string> own;
      // Members() gives only this level's own members, in binding order, matching the table's
      // per-class lists.
      for (const auto& member : level->Members()) own.push_back(Lower(Spelled(*member)));
      std::vector<std::string> table;
      for (const char* name : entry->members) table.push_back(Lower(name));
      // A whole-list comparison, so an added, dropped or moved member each fails here with the
      // full lists printed.
      EXPECT_EQ(own, table) << "the own members of <" << level->ClassName().c_str() << ">";
    }
    // And the numbers a record gives them.
    const std::vector<std::string> expected = Expected(*Table(*info));
    // The deep count must equal the sum of every level's own members, or some record index would
    // point past the table.
    ASSERT_EQ(info->NumMembersDeep(), static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < info->NumMembersDeep(); ++i) {
      // MemberAt takes the number a binary record writes, so each index here must land on the
      // member the format expects.
      const Member* member = info->MemberAt(i);
      ASSERT_NE(member, nullptr) << i;
      EXPECT_EQ(Lower(Spelled(*member)), Lower(expected[static_cast<size_t>(i)])) << "member number " << i;
    }
  }
  // 20 own members plus widget's 49 plus object's 12.
  EXPECT_EQ(Registry().FindClass("questgame")->NumMembersDeep(), 81);
}

}  // namespace
