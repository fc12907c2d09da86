/*
 * Turns XML text into trees of engine objects and back, using TinyXML to parse and print and the
 * class registry for classes and members. Loading first measures element nesting without parsing,
 * then parses a zero-padded copy. Build then walks the elements recursively: it creates or reuses
 * an object per element, builds child elements as its children, sets members from attributes and
 * queues <signal> elements, whose connections BuildFromXml makes only once the whole tree exists.
 * Saving mirrors this in Make, which writes only members whose text differs from the class
 * prototype, plus one <signal> element per declared connection.
 */
#include "core/xml_object.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/binary_object.h"
#include "core/class_registry.h"
#include "core/log.h"
#include "core/member.h"
#include "core/object.h"
#include "core/signal_server.h"
#include "core/stream.h"

namespace {

constexpr size_t kParserSlack = 16;

// Returns the index just past the first end at or after from, or the text's size when there is
// none, so an unclosed comment or tag ends the scan; in "<!-- x -->a" from 4 it returns 10.
size_t SkipPast(std::string_view text, size_t from, std::string_view end) {
  const size_t found = text.find(end, from);
  return found == std::string_view::npos ? text.size() : found + end.size();
}

// The deepest nesting of start tags in the text, found without parsing it, so that a text
// too deep for the recursive parser never reaches it. It may count too deep (it knows less
// than the parser about what is markup), never too shallow; it stops once past the limit.
int32_t ElementDepth(std::string_view text, int32_t limit) {
  int32_t depth = 0;
  int32_t deepest = 0;
  size_t i = 0;
  // Leaves the loop once deepest passes limit, so the answer is at most limit + 1.
  while (i < text.size() && deepest <= limit) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i = SkipPast(text, i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = SkipPast(text, i + 9, "]]>");
    } else if (rest.starts_with("</")) {
      // Depth never drops below zero, so stray end tags cannot hide later nesting.
      if (depth > 0) --depth;
      i = SkipPast(text, i + 2, ">");
    } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
      i = SkipPast(text, i + 2, ">");
    } else {
      deepest = std::max(deepest, ++depth);
      size_t j = i + 1;
      char quote = 0;
      // The tag runs to the first '>' outside quotes, so a '>' inside an attribute value does not
      // end it.
      for (; j < text.size(); ++j) {
        const char c = text[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      // The empty element has already raised deepest before this undoes its level, so
      // "<a><b/></a>" gives 2.
      if (j < text.size() && text[j - 1] == '/') --depth;  // an empty element
      i = j + 1;
    }
  }
  return deepest;
}

// Reverses the dir mapping of AddSignal (1, 2 and 3); any other kind prints as "inout".
const char* DirectionText(int32_t kind) {
  switch (kind) {
    case 1:
      return "in";
    case 2:
      return "out";
    default:
      return "inout";
  }
}

void AddSignal(JObject* object, const ClassInfo& info, const TiXmlElement& element,
               std::vector<PendingConnection>& pending) {
  const Member* member = info.FindMember(element.Attribute("attr"));
  if (!member) return;
  const char* path = element.Attribute("path");
  const char* dir = element.Attribute("dir");
  int32_t kind = 0;
  // A missing dir means "in". An unknown dir drops the element without a message, as does an attr
  // that names no member.
  if (!dir || TextEqualsNoCase(dir, "in")) {
    kind = 1;
  } else if (TextEqualsNoCase(dir, "out")) {
    kind = 2;
  } else if (TextEqualsNoCase(dir, "inout")) {
    kind = 3;
  } else {
    return;
  }
  if (!g_signal_server) {
    LogWarning("Could not connect %s of <%s>: there is no signal server", member->Name().c_str(), object->GetName());
    return;
  }
  // Queued rather than connected, because BuildFromXml makes the connections only after the whole
  // tree is built. A missing path is kept as empty text.
  pending.push_back({object, member, kind, InlineString(path ? path : "")});
}

JObject* Build(const TiXmlElement* element, JObject* target, int32_t depth,
               std::vector<PendingConnection>& pending) {
  if (!element) return nullptr;
  const char* class_word = element->Value();
  if (depth > kMaxXmlDepth) {
    LogError("Could not build <%s>: elements are nested deeper than %d levels", class_word, kMaxXmlDepth);
    return nullptr;
  }
  const ClassInfo* info = ClassRegistry::Instance().FindClass(class_word);
  if (target) {
    const ClassInfo* target_info = target->GetClassInfo();
    // The target's class must be the element's class or derive from it; loading into a target
    // creates no object.
    if (!info || !target_info || !target_info->IsKindOf(info)) {
      LogError("Could not load an element of class <%s> into <%s> of class <%s>", class_word, target->GetName(),
               target->GetClassName());
      return nullptr;
    }
  }
  JObject* object = target ? target : ClassRegistry::Instance().CreateObject(class_word);
  if (!object || !info) {
    LogError("Could not create object of class <%s>", class_word);
    return nullptr;
  }
  // Loading into an existing object replaces all its children with those of the element.
  object->RemoveAllChildren();
  const char* name = element->Attribute("name");
  // A missing or empty name attribute falls back to the element's class word.
  object->SetName(name && *name ? name : class_word);
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (TextEqualsNoCase(child->Value(), "signal")) {
      AddSignal(object, *info, *child, pending);
    } else if (JObject* built = Build(child, nullptr, depth + 1, pending)) {
      object->AddChild(built);
    }
  }
  // Members are set after all children are added, and attributes that match no member are ignored.
  for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
    if (const Member* member = info->FindMember(attribute->Name())) member->FromString(object, attribute->Value(), -1);
  }
  return object;
}

std::unique_ptr<TiXmlElement> Make(JObject* object, int32_t depth) {
  const ClassInfo* info = object->GetClassInfo();
  if (!info) return nullptr;
  if (depth > kMaxXmlDepth) {
    InlineString path;
    object->GetFullPath(path);
    LogError("Could not save as XML: objects are nested deeper than %d levels at <%s>", kMaxXmlDepth, path.c_str());
    return nullptr;
  }
  auto element = std::make_unique<TiXmlElement>(info->ClassName().c_str());
  JObject* prototype = info->Prototype();
  // Walks every member, inherited ones included, and leaves out derived members and methods.
  const int32_t total = info->NumMembersDeep();
  for (int32_t i = 0; i < total; ++i) {
    const Member* member = info->MemberAt(i);
    if (!member || member->IsDerived() || member->IsMethod()) continue;
    InlineString value;
    if (!member->ToString(object, value, -1)) continue;
    InlineString base;
    // Values whose text equals the prototype's are omitted, so only changes from the class default
    // are saved.
    if (prototype && member->ToString(prototype, base, -1) && base == value) continue;
    // Attribute names are lower-cased, so a member named Visible is saved as visible.
    element->SetAttribute(LowerCopy(member->Name()).c_str(), value.c_str());
  }
  AddSignalElements(object, *element);
  for (int32_t i = 0; i < object->NumChildren(); ++i) {
    JObject* child = object->GetChild(i);
    if (!child) continue;
    std::unique_ptr<TiXmlElement> made = Make(child, depth + 1);
    // One child that is too deep or has no class info fails the whole save, and the unique_ptr
    // frees the part already made.
    if (!made) return nullptr;
    element->LinkEndChild(made.release());
  }
  return element;
}

bool Print(const TiXmlNode& node, OutStream& out) {
  TiXmlPrinter printer;
  // Four-space indents and "\n" line breaks on every platform.
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  if (!node.Accept(&printer)) return false;
  // Fails if the printer rejects the tree, the write fails or the stream is left in error.
  return out.Write(printer.CStr(), static_cast<int32_t>(printer.Size())) && out.IsOk();
}

}  // namespace

JObject* LoadXmlText(std::string_view text, JObject* target, const char* source) {
  // Checked before parsing; ElementDepth returns at most limit + 1, which is enough to tell.
  if (ElementDepth(text, kMaxXmlDepth) > kMaxXmlDepth) {
    LogError("Error parsing XML in %s: %s\n", source ? source : "", "elements are nested too deeply");
    return nullptr;
  }
  // The parser steps over a multi-byte UTF-8 character whole, also when the text ends inside
  // one, and looks a few bytes ahead for entities: the copy ends in enough zeros for both.
  std::string copy(text.substr(0, text.find('\0')));
  // The text was first cut at its first NUL, since the parser reads a C string, so bytes after one
  // are ignored.
  copy.append(kParserSlack, '\0');
  TiXmlDocument document;
  document.Parse(copy.c_str());
  if (document.Error()) {
    LogError("Error parsing XML in %s: %s\n", source ? source : "", document.ErrorDesc());
    return nullptr;
  }
  // Only the document's first element is built; later root elements are ignored.
  return BuildFromXml(document.FirstChildElement(), target);
}

JObject* BuildFromXml(const TiXmlElement* element, JObject* target) {
  std::vector<PendingConnection> pending;
  // Depth starts at 1, as in MakeXmlElement, so loading and saving allow the same nesting.
  JObject* object = Build(element, target, 1, pending);
  // Connections are made only when the root was built.
  if (object) MakeConnections(pending);
  return object;
}

std::unique_ptr<TiXmlElement> MakeXmlElement(JObject* object) { return object ? Make(object, 1) : nullptr; }

void AddSignalElements(JObject* object, TiXmlElement& element) {
  std::vector<DeclaredConnection> connections;
  DeclaredConnectionsOf(object, connections);
  for (const DeclaredConnection& connection : connections) {
    if (connection.kind == 0) continue;  // made at run time: never saved
    // Written in the form AddSignal reads, so a saved connection loads back with the same member,
    // path and direction.
    auto* signal = new TiXmlElement("signal");
    signal->SetAttribute("attr", connection.member->Name().c_str());
    signal->SetAttribute("path", connection.other_end->c_str());
    signal->SetAttribute("dir", DirectionText(connection.kind));
    element.LinkEndChild(signal);
  }
}

bool WriteXml(JObject* object, OutStream& out) {
  const std::unique_ptr<TiXmlElement> element = MakeXmlElement(object);
  // Fails when the object is null or any object in its tree cannot be made.
  return element && Print(*element, out);
}

bool WriteClassMetaXml(OutStream& out) {
  TiXmlElement meta("meta");
  const ClassRegistry& registry = ClassRegistry::Instance();
  for (int32_t i = 0; i < registry.NumClasses(); ++i) {
    const ClassInfo* info = registry.ClassAt(i);
    if (!info) continue;
    auto* element = new TiXmlElement("class");
    element->SetAttribute("name", info->ClassName().c_str());
    element->SetAttribute("parent", info->BaseClassName().c_str());  // "" for a class without base
    // Unlike Make, this also lists derived members and marks them derived="true".
    for (const auto& member : info->Members()) {
      auto* attribute = new TiXmlElement("attribute");
      InlineString value;
      // The default is the prototype's text, or empty when there is no prototype or the value does
      // not convert.
      if (!info->Prototype() || !member->ToString(info->Prototype(), value, -1)) value = "";
      attribute->SetAttribute("name", member->Name().c_str());
      attribute->SetAttribute("type", member->TypeName().c_str());
      attribute->SetAttribute("default", value.c_str());
      if (member->IsDerived()) attribute->SetAttribute("derived", "true");
      element->LinkEndChild(attribute);
    }
    meta.LinkEndChild(element);
  }
  return Print(meta, out);
}
