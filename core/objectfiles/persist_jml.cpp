// The persist server's JML half: objects built from a JmlNode tree, and the JmlNode tree made
// of objects for the writer.
#include <string>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "core/members/member.h"
#include "core/members/member_value.h"
#include "core/members/value_traits.h"
#include "core/members/value_types_text.h"
#include "core/objectfiles/binary_object.h"
#include "core/objectfiles/jml_parser.h"
#include "core/objectfiles/jml_writer.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "platform/system/stop_signals.h"

namespace {

// Counts a block as open for as long as the value lives.
class DepthScope {
 public:
  explicit DepthScope(int32_t& depth) : depth_(depth) { ++depth_; }
  ~DepthScope() { --depth_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  int32_t& depth_;
};

// Values written between double quotes: the string types.
bool IsStringMember(const Member& member) {
  const int32_t type = member.TypeId();
  return type == MemberTypeId<ValueTraits<InlineString>>() || type == MemberTypeId<StringAccessorTraits>() ||
         type == MemberTypeId<ValueTraits<std::string>>();
}

// The member's text on the object; an enumeration value that has no name is its number.
bool MemberText(const Member& member, JObject* object, InlineString& out) {
  if (member.ToString(object, out, -1)) return true;
  if (!member.TypeName().View().starts_with("enum_")) return false;
  MemberValue box;
  if (!member.GetValue(object, box, -1)) return false;
  const int32_t* number = box.Get<int32_t>();
  if (!number) return false;
  IntToText(*number, out);
  return true;
}

// JML has no escapes, and its text ends at the first zero byte (the data tail follows it). A
// text holding '"' is written with apostrophes in their place, one holding a zero byte is cut
// there, so that the file still reads and its tail is found. what names the text in the warning.
bool NeedsWritable(std::string_view text) { return text.find_first_of(std::string_view("\"\0", 2)) != text.npos; }

InlineString Writable(const InlineString& text, const char* what, const JObject* object) {
  if (!NeedsWritable(text.View())) return text;
  InlineString path;
  object->GetFullPath(path);
  const size_t zero = text.View().find('\0');
  std::string copy(text.View().substr(0, zero));
  if (zero != std::string_view::npos) LogWarning("The %s of <%s> holds a zero byte, cut there", what, path.c_str());
  if (copy.find('"') != std::string::npos) {
    LogWarning("The %s of <%s> holds a double quote, written as an apostrophe", what, path.c_str());
    for (char& c : copy) {
      if (c == '"') c = '\'';
    }
  }
  return InlineString(std::string_view(copy));
}

// A string list whose items hold '"' or a zero byte would not read back as a list: the text is
// made again from the items made writable (see Writable), item by item, so the list keeps its
// other items and its quotes around each.
void WritableItems(const Member& member, JObject* object, InlineString& text) {
  if (!NeedsWritable(text.View())) return;
  MemberValue box;
  if (!member.GetValue(object, box, -1)) return;
  const StringList* items = box.Get<StringList>();
  if (!items) return;
  bool changed = false;
  StringList cleaned;
  for (const InlineString& item : *items) {
    cleaned.push_back(Writable(item, member.Name().c_str(), object));
    changed = changed || !(cleaned.back() == item);
  }
  if (changed) StringListToText(cleaned, text);
}

// The text between double quotes, made writable (see Writable).
InlineString Quoted(const InlineString& text, const char* what, const JObject* object) {
  std::string quoted = "\"";
  quoted += Writable(text, what, object).View();
  quoted += '"';
  return InlineString(std::string_view(quoted));
}

}  // namespace

// What the blocks of one JML tree look up again and again: the classes their words name, and
// the members their attributes name. Blocks of one class mostly list the same attributes in
// the same order, so the members found for the last block of a class are tried first, each
// only where its attribute's name is the very same text.
struct JmlBuildCache {
  ClassLookup classes;
  const ClassInfo* info = nullptr;  // the class whose attributes are remembered
  std::vector<std::pair<InlineString, const Member*>> members;  // by attribute position

  const Member* FindMember(const ClassInfo* of, const JmlAttribute& attribute, size_t position) {
    if (of != info) {
      info = of;
      members.clear();
    }
    if (position < members.size() && members[position].first.View() == attribute.name.View()) {
      return members[position].second;
    }
    const Member* member = of->FindMember(attribute.name.c_str());
    if (position < members.size()) {
      members[position] = {attribute.name, member};
    } else if (position == members.size()) {
      members.emplace_back(attribute.name, member);
    }
    return member;
  }
};

namespace {

const char* ConnectionPrefix(ConnectionKind kind) {
  switch (static_cast<int32_t>(kind)) {
    case 1:
      return "<<";
    case 2:
      return ">>";
    default:
      return "<>";
  }
}

}  // namespace

// --- Building objects ---

JObject* JPersistServer::LoadJmlText(std::string_view text, JObject* target, bool* whole) {
  JmlNode root;
  const bool parsed = ParseJml(root, text, source_name_.c_str());
  if (whole) *whole = parsed;
  if (root.class_name.Empty()) return nullptr;  // not one block began: nothing to build
  // The file a reference block loads is part of the tree being built; any other (one that a
  // setter loads while a tree is being built, too) is a tree of its own, connected when whole.
  if (std::exchange(joins_outer_tree_, false)) return BuildFromJml(root, target);
  std::vector<PendingConnection>* outer = std::exchange(pending_connections_, nullptr);
  JObject* object = BuildFromJml(root, target);
  pending_connections_ = outer;
  return object;
}

JObject* JPersistServer::BuildFromJml(const JmlNode& node, JObject* target) {
  if (build_depth_ >= kMaxBuildDepth) {
    LogError("Could not build <%s \"%s\">: blocks are nested deeper than %d levels", node.class_name.c_str(),
             node.name.c_str(), kMaxBuildDepth);
    return nullptr;
  }
  const DepthScope depth(build_depth_);
  if (pending_connections_) return BuildBlock(node, target);  // part of a tree being built
  // The outermost block: its connections are made once the whole tree (with the files its
  // reference blocks load) is in place, so that their paths find this tree's objects.
  std::vector<PendingConnection> pending;
  pending_connections_ = &pending;
  JmlBuildCache cache;
  JmlBuildCache* outer_cache = std::exchange(build_cache_, &cache);
  JObject* object = BuildBlock(node, target);
  build_cache_ = outer_cache;
  pending_connections_ = nullptr;
  if (object) MakeConnections(pending);
  return object;
}

JObject* JPersistServer::BuildBlock(const JmlNode& node, JObject* target) {
  if (!node.full) {
    joins_outer_tree_ = true;
    reference_line_ = node.line;  // a file that cannot be opened is named with this line
    reference_class_ = node.class_name.c_str();  // and as what it was asked for
    JObject* object = Load(node.name.c_str(), target);
    joins_outer_tree_ = false;
    reference_line_ = 0;
    if (object) object->SetName(node.name.c_str());
    return object;
  }
  JObject* object = target ? target : CreateOfClassWord(node.class_name);
  if (!object) {
    if (node.line > 0) {
      LogError("Could not create object of class <%s> (%s)", node.class_name.c_str(), WrittenOn(node.line).c_str());
    } else {
      LogError("Could not create object of class <%s>", node.class_name.c_str());
    }
    return nullptr;
  }
  object->RemoveAllChildren();
  object->SetName(node.name.c_str());
  // Children come before members, so a member setter that looks at children sees them.
  object->ReserveChildren(static_cast<int32_t>(node.children.size()));
  for (const JmlNode& child : node.children) {
    if (platform::StopRequested()) break;  // the program is ending: Load drops the tree
    if (JObject* built = BuildFromJml(child, nullptr)) object->AddChild(built);
  }
  ApplyAttributes(object, node);
  return object;
}

void JPersistServer::NoteConnectionSite(const JObject& object, const PendingConnection& made) {
  std::vector<ConnectionSite>& sites = connection_sites_[&object];
  if (!sites.empty() && sites.front().object.Get() != &object) sites.clear();  // of an object gone before
  sites.push_back({WeakHandle(const_cast<JObject*>(&object)), made.path, made.where});
}

std::string JPersistServer::WhereConnected(const JObject* object, const char* member) const {
  const auto found = object && member ? connection_sites_.find(object) : connection_sites_.end();
  if (found == connection_sites_.end()) return {};
  for (const ConnectionSite& site : found->second) {
    if (site.object.Get() != object) return {};
    const std::string_view path = site.path.View();
    const size_t dot = path.rfind('.');
    if (TextEqualsNoCase(std::string(dot == std::string_view::npos ? path : path.substr(dot + 1)).c_str(), member)) {
      return std::string(site.where.c_str());
    }
  }
  return {};
}

void JPersistServer::SetFileValue(JObject& object, const Member& member, const char* text, int32_t line,
                                  const JmlAttribute* attribute) {
  const int32_t outer_line = std::exchange(applying_line_, line);  // a setter may load a file
  // A value that does not read whole is shown as written: with what ran on, a list in its braces.
  const auto shown = [attribute] {
    if (!attribute) return std::string();
    if (!attribute->written.empty()) return attribute->written;
    return attribute->braced ? "{" + std::string(attribute->value.View()) + "}" : std::string();
  };
  SetValueText(member, object, text, [this, line] { return WrittenOn(line); }, shown,
               attribute && !attribute->written.empty());
  if (text[0] == '#' && member.Name().EqualsNoCase("text")) {
    keyed_texts_[&object] = {WrittenOn(line), false};  // named should its key be missing
  }
  applying_line_ = outer_line;
}

JObject* JPersistServer::CreateOfClassWord(const InlineString& word) {
  if (!build_cache_) return ClassRegistry::Instance().CreateObject(word.c_str());
  // As CreateObject: one leading J dropped here, the lookup drops another.
  std::string_view text = word.View();
  if (!text.empty() && (text[0] == 'J' || text[0] == 'j')) text.remove_prefix(1);
  const ClassInfo* info = build_cache_->classes.Find(text);
  return info && info->Factory() ? info->Factory()() : nullptr;
}

void JPersistServer::ApplyAttributes(JObject* object, const JmlNode& node) {
  const ClassInfo* info = object->GetClassInfo();
  if (!info) return;
  if (!connection_sites_.empty()) connection_sites_.erase(object);  // built again: its old ones are gone
  for (size_t position = 0; position < node.attributes.size(); ++position) {
    const JmlAttribute& attribute = node.attributes[position];
    const Member* member =
        build_cache_ ? build_cache_->FindMember(info, attribute, position) : info->FindMember(attribute.name.c_str());
    const JmlConnection connection = attribute.Connection();
    if (!member) {
      // A member the class does not have is ignored; a connection from or to one is a signal
      // that would never come, and is named.
      if (connection != JmlConnection::None) {
        const std::string other_end(attribute.ConnectionPath());
        LogWarning("Could not connect %s = %s%s of <%s>: a %s has no member %s (%s)", attribute.name.c_str(),
                   ConnectionPrefix(static_cast<ConnectionKind>(connection)), other_end.c_str(), object->GetName(),
                   info->ClassName().c_str(), attribute.name.c_str(), WrittenOn(attribute.line).c_str());
      }
      continue;
    }
    if (connection == JmlConnection::None) {
      if (attribute.braced && member->TypeId() == MemberTypeId<ValueTraits<StringList>>()) {
        // The list's items come joined; given back their braces, a first item that begins
        // with a brace keeps it (the list reader takes one opening brace away).
        std::string list = "{";
        list += attribute.value.View();
        list += '}';  // no blank before it: the last item would take it
        const int32_t outer_line = std::exchange(applying_line_, attribute.line);  // a setter may load a file
        member->FromString(object, list.c_str(), -1);
        applying_line_ = outer_line;
      } else {
        SetFileValue(*object, *member, attribute.value.c_str(), attribute.line, &attribute);
      }
      continue;
    }
    if (!g_signal_server) {
      LogWarning("Could not connect %s of <%s>: there is no signal server", member->Name().c_str(),
                 object->GetName());
      continue;
    }
    // The kinds share their numbers: 1 "<<", 2 ">>", 3 "<>".
    PendingConnection made{WeakHandle(object), member, static_cast<int32_t>(connection),
                           InlineString(attribute.ConnectionPath()), true,
                           InlineString(WrittenOn(attribute.line).c_str())};
    NoteConnectionSite(*object, made);
    if (pending_connections_) {
      pending_connections_->push_back(std::move(made));
    } else {
      MakeConnections({made});
    }
  }
}

// --- Making the tree to write ---

bool JPersistServer::MakeJmlNode(JObject* object, bool top, JmlNode& out) {
  out.Clear();
  return object && MakeNode(object, top, 1, out) == MakeResult::Made;
}

JPersistServer::MakeResult JPersistServer::MakeNode(JObject* object, bool top, int32_t depth, JmlNode& out) {
  const ClassInfo* info = object->GetClassInfo();
  if (!info) return MakeResult::Unregistered;
  if (depth > static_cast<int32_t>(kJmlMaxDepth)) {
    // A file deeper than the reader takes would not load again: nothing is written.
    InlineString path;
    object->GetFullPath(path);
    LogError("Could not save: objects are nested deeper than %d levels at <%s>", static_cast<int>(kJmlMaxDepth),
             path.c_str());
    return MakeResult::TooDeep;
  }
  out.class_name = info->ClassName();
  out.name = Writable(object->Name(), "name", object);
  if (!top && FindScriptRecord(object)) {
    out.full = false;  // the root of another file: written as a reference to it
    return MakeResult::Made;
  }
  AddMemberAttributes(object, out);
  AddConnectionAttributes(object, out);
  out.children.reserve(static_cast<size_t>(object->NumChildren()));
  for (int32_t i = 0; i < object->NumChildren(); ++i) {
    JObject* child = object->GetChild(i);
    if (!child) continue;
    JmlNode node;
    const MakeResult result = MakeNode(child, false, depth + 1, node);
    if (result == MakeResult::TooDeep) return result;
    if (result == MakeResult::Unregistered) {
      InlineString path;
      child->GetFullPath(path);
      LogWarning("Object <%s> is not saved: its class is not registered", path.c_str());
    }
    if (result == MakeResult::Made) out.children.push_back(std::move(node));
  }
  return MakeResult::Made;
}

void JPersistServer::AddMemberAttributes(JObject* object, JmlNode& node) {
  const ClassInfo* info = object->GetClassInfo();
  JObject* prototype = info->Prototype();
  const int32_t count = info->NumMembersDeep();
  for (int32_t i = 0; i < count; ++i) {
    const Member* member = info->MemberAt(i);
    if (!member || member->IsDerived() || member->IsMethod() || member->Name().EqualsNoCase("name")) continue;
    InlineString value;
    if (!MemberText(*member, object, value)) continue;
    InlineString base;
    if (prototype && MemberText(*member, prototype, base) && base == value) continue;
    if (member->TypeId() == MemberTypeId<ValueTraits<StringList>>()) WritableItems(*member, object, value);
    JmlAttribute attribute;
    attribute.name = LowerCopy(member->Name());
    // Strings always go in quotes; other texts only when they would not scan back as one value.
    const bool quote = IsStringMember(*member) || !JmlValueReadsBack(value.View());
    attribute.value = quote ? Quoted(value, member->Name().c_str(), object) : value;
    // A text that begins like a connection ("<<", ">>", "<>") is written as a list of one
    // item: a braced value is never a connection, and one item reads back as the text itself.
    if (IsStringMember(*member) && ConnectionPrefixOf(value.View()) != JmlConnection::None) {
      std::string braced = "{ ";
      braced += attribute.value.View();
      braced += " }";
      attribute.value = InlineString(std::string_view(braced));
    }
    node.attributes.push_back(std::move(attribute));
  }
}

void JPersistServer::AddConnectionAttributes(JObject* object, JmlNode& node) {
  std::vector<DeclaredConnection> connections;
  DeclaredConnectionsOf(object, connections);
  for (const DeclaredConnection& connection : connections) {
    if (connection.kind == static_cast<int32_t>(ConnectionKind::Direct)) continue;  // made at run time: never saved
    const Member* member = connection.member;
    const InlineString* other_end = connection.other_end;
    JmlAttribute attribute;
    attribute.name = LowerCopy(member->Name());
    std::string value = ConnectionPrefix(static_cast<ConnectionKind>(connection.kind));
    value += other_end->View();
    // A path that would not scan as one word (a name with blanks) goes in quotes.
    attribute.value = InlineString(std::string_view(value));
    if (!JmlValueReadsBack(value)) attribute.value = Quoted(attribute.value, "connection path", object);
    node.attributes.push_back(std::move(attribute));
  }
}
