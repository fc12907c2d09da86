// The nesting check that guards the XML parser against deep documents, against the parser
// itself: whatever the text, the parser never nests elements deeper than the check said.
#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/objectfiles/xml_object.h"

namespace {

constexpr int32_t kUnlimited = 1 << 30;

int32_t ElementNesting(const TiXmlNode& node) {
  int32_t deepest = 0;
  for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
    deepest = std::max(deepest, ElementNesting(*child) + (child->ToElement() ? 1 : 0));
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // deep enough to show a miscount, shallow enough to parse safely
  std::string_view text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const int32_t counted = XmlNestingDepth(text, kUnlimited);
  std::string copy(text);
  copy.append(16, '\0');
  TiXmlDocument document;  // read as the loader reads it: byte by byte
  document.Parse(copy.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  if (ElementNesting(document) > counted) __builtin_trap();
  return 0;
}
