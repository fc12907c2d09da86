#include "core/objectfiles/xml_object.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/files/stream.h"
#include "core/members/member.h"
#include "core/objectfiles/binary_object.h"
#include "core/objects/class_registry.h"
#include "core/objects/object.h"
#include "core/signals/signal_server.h"
#include "platform/system/stop_signals.h"

namespace {

constexpr size_t kParserSlack = 16;

size_t SkipPast(std::string_view text, size_t from, std::string_view end) {
  const size_t found = text.find(end, from);
  return found == std::string_view::npos ? text.size() : found + end.size();
}

// The parser's white space: the C locale's, vertical tab and form feed among it.
bool IsXmlBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Bytes that may start an element name for the parser: ASCII letters, '_', and every byte
// above 126 (it takes those for letters of other alphabets).
bool IsXmlNameStart(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 127 || std::isalpha(byte) || c == '_';
}

bool IsXmlNamePart(char c) {
  return IsXmlNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':';
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) return false;
  }
  return true;
}

// Where a '&' at i ends as the parser reads it in texts and quoted values. A numeric reference
// runs to the next ';' anywhere in the text, provided the characters just before that ';'
// back to the nearest 'x' (or '#') are digits: so "&#x" can take markup and quotes along.
// npos where the parser would fail; named references are fixed texts without markup.
size_t SkipXmlReference(std::string_view text, size_t i) {
  if (i + 2 >= text.size() || text[i + 1] != '#') return i + 1;
  const bool hex = text[i + 2] == 'x';
  const size_t from = hex ? i + 3 : i + 2;
  if (from >= text.size()) return std::string_view::npos;
  const size_t semicolon = text.find(';', from);
  if (semicolon == std::string_view::npos) return semicolon;
  for (size_t q = semicolon - 1; text[q] != (hex ? 'x' : '#'); --q) {
    const auto c = static_cast<unsigned char>(text[q]);
    if (!(hex ? std::isxdigit(c) : std::isdigit(c))) return std::string_view::npos;
  }
  return semicolon + 1;
}

// Where a quoted value whose opening quote is at p ends (past its closing quote); npos where
// the parser would fail.
size_t SkipXmlQuoted(std::string_view text, size_t p) {
  const char quote = text[p];
  for (++p; p < text.size();) {
    if (text[p] == quote) return p + 1;
    p = text[p] == '&' ? SkipXmlReference(text, p) : p + 1;
    if (p == std::string_view::npos) return p;
  }
  return std::string_view::npos;
}

// Where one attribute (name = value) read the parser's way ends; npos where it would fail.
size_t SkipXmlAttribute(std::string_view text, size_t p) {
  if (p >= text.size() || !IsXmlNameStart(text[p])) return std::string_view::npos;
  while (p < text.size() && IsXmlNamePart(text[p])) ++p;
  while (p < text.size() && IsXmlBlank(text[p])) ++p;
  if (p >= text.size() || text[p] != '=') return std::string_view::npos;
  ++p;
  while (p < text.size() && IsXmlBlank(text[p])) ++p;
  if (p >= text.size()) return std::string_view::npos;
  if (text[p] == '"' || text[p] == '\'') return SkipXmlQuoted(text, p);
  while (p < text.size() && !IsXmlBlank(text[p]) && text[p] != '/' && text[p] != '>') {
    if (text[p] == '"' || text[p] == '\'') return std::string_view::npos;
    ++p;
  }
  return p;
}

// Where an "<?xml" declaration starting at i ends as the parser reads it: its three known
// attributes with their quoted values, anything else a word at a time up to '>'. npos where
// the parser would fail.
size_t SkipXmlDeclaration(std::string_view text, size_t i) {
  size_t p = i + 5;
  while (p < text.size()) {
    if (text[p] == '>') return p + 1;
    while (p < text.size() && IsXmlBlank(text[p])) ++p;
    if (p >= text.size()) break;
    if (StartsWithNoCase(text, p, "version") || StartsWithNoCase(text, p, "encoding") ||
        StartsWithNoCase(text, p, "standalone")) {
      p = SkipXmlAttribute(text, p);
      if (p == std::string_view::npos) return p;
    } else {
      while (p < text.size() && text[p] != '>' && !IsXmlBlank(text[p])) ++p;
    }
  }
  return std::string_view::npos;
}

}  // namespace

namespace {

enum class XmlTag { Open, Close, Empty };

// Calls visit (tag, name, offset of its '<') for each element tag of the text, in order, until
// it answers false. It reads markup the way the parser does where that decides what is a tag
// (comments, character data, declarations, other '<' constructs, quoted attribute values,
// numeric references), and stops where the parser would stop with an error.
template <class Visit>
void WalkXmlTags(std::string_view text, Visit&& visit) {
  const auto name_at = [text](size_t from) {
    size_t end = from;
    while (end < text.size() && IsXmlNamePart(text[end])) ++end;
    return text.substr(from, end - from);
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      i = text[i] == '&' ? SkipXmlReference(text, i) : i + 1;
      if (i == std::string_view::npos) return;
      continue;
    }
    const std::string_view rest = text.substr(i);
    if (StartsWithNoCase(text, i, "<?xml")) {
      i = SkipXmlDeclaration(text, i);
      if (i == std::string_view::npos) return;
    } else if (rest.starts_with("<!--")) {
      i = SkipPast(text, i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = SkipPast(text, i + 9, "]]>");
    } else if (rest.starts_with("</")) {
      if (!visit(XmlTag::Close, name_at(i + 2), i)) return;
      i = SkipPast(text, i + 2, ">");
    } else if (rest.size() < 2 || !IsXmlNameStart(rest[1])) {
      i = SkipPast(text, i + 1, ">");  // "<!...>", "<?...>" and the like: up to the first '>'
    } else {
      size_t j = i + 1;
      while (j < text.size() && text[j] != '>') {
        j = (text[j] == '"' || text[j] == '\'') ? SkipXmlQuoted(text, j) : j + 1;
        if (j == std::string_view::npos) {
          visit(XmlTag::Open, name_at(i + 1), i);
          return;
        }
      }
      const bool empty = j < text.size() && text[j - 1] == '/';
      if (!visit(empty ? XmlTag::Empty : XmlTag::Open, name_at(i + 1), i)) return;
      i = j + 1;
    }
  }
}

}  // namespace

// Found without parsing, so that a text too deep for the recursive parser never reaches it.
int32_t XmlNestingDepth(std::string_view text, int32_t limit) {
  int32_t depth = 0;
  int32_t deepest = 0;
  WalkXmlTags(text, [&](XmlTag tag, std::string_view, size_t) {
    if (tag == XmlTag::Open) deepest = std::max(deepest, ++depth);
    if (tag == XmlTag::Empty) deepest = std::max(deepest, depth + 1);
    if (tag == XmlTag::Close && depth > 0) --depth;
    return deepest <= limit;
  });
  return deepest;
}

std::string XmlElementLeftOpen(std::string_view text) {
  struct Opened {
    std::string_view name;
    size_t at;
  };
  std::vector<Opened> open;
  std::string found;
  const auto line_of = [text](size_t at) { return 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'); };
  WalkXmlTags(text, [&](XmlTag tag, std::string_view name, size_t at) {
    if (tag == XmlTag::Open) open.push_back({name, at});
    if (tag != XmlTag::Close) return true;
    if (!open.empty() && open.back().name == name) {
      open.pop_back();
      return true;
    }
    if (!open.empty()) {
      found = "<" + std::string(open.back().name) + "> begun on line " + std::to_string(line_of(open.back().at)) +
              " is not closed before </" + std::string(name) + "> on line " + std::to_string(line_of(at));
    }
    return false;
  });
  if (found.empty() && !open.empty()) {
    found = "<" + std::string(open.back().name) + "> begun on line " + std::to_string(line_of(open.back().at)) +
            " is not closed";
  }
  return found;
}

namespace {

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
  const char* name = element.Attribute("attr");
  const Member* member = info.FindMember(name);
  const char* path = element.Attribute("path");
  if (!member) {  // a signal that would never come
    LogWarning("Could not connect %s of <%s> to <%s>: a %s has no member %s", name ? name : "", object->GetName(),
               path ? path : "", info.ClassName().c_str(), name ? name : "");
    return;
  }
  const char* dir = element.Attribute("dir");
  int32_t kind = 0;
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
  pending.push_back({WeakHandle(object), member, kind, InlineString(path ? path : ""), true, InlineString()});
}

JObject* Build(const TiXmlElement* element, JObject* target, int32_t depth, std::vector<PendingConnection>& pending,
               const XmlValueSetter& set) {
  if (!element) return nullptr;
  const char* class_word = element->Value();
  if (depth > kMaxXmlDepth) {
    LogError("Could not build <%s>: elements are nested deeper than %d levels", class_word, kMaxXmlDepth);
    return nullptr;
  }
  const ClassInfo* info = ClassRegistry::Instance().FindClass(class_word);
  if (target) {
    const ClassInfo* target_info = target->GetClassInfo();
    if (!info || !target_info || !target_info->IsKindOf(info)) {
      LogError("Could not load an element of class <%s> into <%s> of class <%s>", class_word, target->GetName(),
               target->GetClassName());
      return nullptr;
    }
  }
  JObject* object = target ? target : ClassRegistry::Instance().CreateObject(class_word);
  if (object && !info) info = object->GetClassInfo();  // the creator folds the word further
  if (!object || !info) {
    LogError("Could not create object of class <%s>", class_word);
    return nullptr;
  }
  object->RemoveAllChildren();
  const char* name = element->Attribute("name");
  object->SetName(name && *name ? name : class_word);
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (platform::StopRequested()) break;  // the program is ending: Load drops the tree
    if (TextEqualsNoCase(child->Value(), "signal")) {
      AddSignal(object, *info, *child, pending);
    } else if (JObject* built = Build(child, nullptr, depth + 1, pending, set)) {
      object->AddChild(built);
    }
  }
  for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
    const Member* member = info->FindMember(attribute->Name());
    if (!member) continue;
    if (set) {
      set(*object, *member, attribute->Value(), attribute->Row());
    } else {
      SetValueText(*member, *object, attribute->Value(), [] { return std::string(); });  // the path says where
    }
  }
  return object;
}

JObject* BuildXml(const TiXmlElement* element, JObject* target, const XmlValueSetter& set) {
  std::vector<PendingConnection> pending;
  JObject* object = Build(element, target, 1, pending, set);
  if (object) MakeConnections(pending);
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
  const int32_t total = info->NumMembersDeep();
  for (int32_t i = 0; i < total; ++i) {
    const Member* member = info->MemberAt(i);
    if (!member || member->IsDerived() || member->IsMethod()) continue;
    InlineString value;
    if (!member->ToString(object, value, -1)) continue;
    InlineString base;
    if (prototype && member->ToString(prototype, base, -1) && base == value) continue;
    element->SetAttribute(LowerCopy(member->Name()).c_str(), value.c_str());
  }
  AddSignalElements(object, *element);
  for (int32_t i = 0; i < object->NumChildren(); ++i) {
    JObject* child = object->GetChild(i);
    if (!child) continue;
    if (!child->GetClassInfo()) {
      // As in a JML save: the child is left out, the rest of the tree is saved.
      InlineString path;
      child->GetFullPath(path);
      LogWarning("Object <%s> is not saved: its class is not registered", path.c_str());
      continue;
    }
    std::unique_ptr<TiXmlElement> made = Make(child, depth + 1);
    if (!made) return nullptr;
    element->LinkEndChild(made.release());
  }
  return element;
}

bool Print(const TiXmlNode& node, OutStream& out) {
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  if (!node.Accept(&printer)) return false;
  return out.Write(printer.CStr(), static_cast<int32_t>(printer.Size())) && out.IsOk();
}

}  // namespace

JObject* LoadXmlText(std::string_view text, JObject* target, const char* source, const XmlValueSetter& set) {
  text = text.substr(0, text.find('\0'));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte order mark
  if (XmlNestingDepth(text, kMaxXmlDepth) > kMaxXmlDepth) {
    LogError("Error parsing XML in %s: %s", source ? source : "", "elements are nested too deeply");
    return nullptr;
  }
  if (platform::StopRequested()) return nullptr;  // the program is ending: the load that asked says so
  // The parser looks a few bytes ahead for entities: the copy ends in enough zeros for that.
  std::string copy(text);
  copy.append(kParserSlack, '\0');
  TiXmlDocument document;
  // Byte by byte, whatever a declaration says: the engine's texts are bytes, and read as
  // UTF-8 a byte above 127 would take the bytes after it (a closing quote, a tag) along as
  // part of one character.
  document.Parse(copy.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  if (platform::StopRequested()) return nullptr;
  if (document.Error()) {
    // Where the reader stood, when it stood anywhere (an empty document has no place).
    const std::string at = document.ErrorRow() > 0 ? " (line " + std::to_string(document.ErrorRow()) + ", column " +
                                                         std::to_string(document.ErrorCol()) + ")"
                                                   : std::string();
    // An end tag that closes another element: the one left open is named where it begins.
    const std::string open =
        document.ErrorId() == TiXmlBase::TIXML_ERROR_READING_END_TAG ? XmlElementLeftOpen(text) : std::string();
    LogError("Error parsing XML in %s: %s%s%s", source ? source : "", document.ErrorDesc(), at.c_str(),
             open.empty() ? "" : ("; " + open).c_str());
    return nullptr;
  }
  return BuildXml(document.FirstChildElement(), target, set);
}

JObject* BuildFromXml(const TiXmlElement* element, JObject* target) { return BuildXml(element, target, nullptr); }

std::unique_ptr<TiXmlElement> MakeXmlElement(JObject* object) { return object ? Make(object, 1) : nullptr; }

void AddSignalElements(JObject* object, TiXmlElement& element) {
  std::vector<DeclaredConnection> connections;
  DeclaredConnectionsOf(object, connections);
  for (const DeclaredConnection& connection : connections) {
    if (connection.kind == 0) continue;  // made at run time: never saved
    auto* signal = new TiXmlElement("signal");
    signal->SetAttribute("attr", connection.member->Name().c_str());
    signal->SetAttribute("path", connection.other_end->c_str());
    signal->SetAttribute("dir", DirectionText(connection.kind));
    element.LinkEndChild(signal);
  }
}

bool WriteXml(JObject* object, OutStream& out) {
  const std::unique_ptr<TiXmlElement> element = MakeXmlElement(object);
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
    for (const auto& member : info->Members()) {
      auto* attribute = new TiXmlElement("attribute");
      InlineString value;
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
