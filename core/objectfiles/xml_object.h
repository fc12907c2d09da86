#pragma once
// Object trees as XML ("txml" files), through TinyXML: one element per object, named by its
// class word, with an attribute per member that differs from the class prototype and a
// "signal" element per connection the object declared; and the class metadata document (a
// "meta" root with a "class" element per registered class and an "attribute" element per own
// member). The persist server calls these for the kind Xml.
//
// Promises: the text is outside input. A document nested deeper than kMaxXmlDepth elements is
// refused before it is parsed, as is a parse error (one error line, null). Loading into a
// target is refused, before the target is touched, unless the target's class is the class the
// element names or derives from it. Nothing is thrown.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/objectfiles/object_depth.h"

class JObject;
class Member;
class OutStream;
class TiXmlElement;

// Elements nested deeper than this (the root element is level 1) are not read or written.
constexpr int32_t kMaxXmlDepth = kMaxObjectDepth;

// How deep the parser would nest the text's elements, read without parsing it: never less
// than the parser's nesting (it may be more); it stops counting once past limit.
int32_t XmlNestingDepth(std::string_view text, int32_t limit);

// The element an end tag of the text does not close, read as XmlNestingDepth reads: "<hotspot>
// begun on line 8 is not closed before </location> on line 17", or, when every end tag fits,
// the last element still open at the end ("... is not closed"); empty when there is none.
std::string XmlElementLeftOpen(std::string_view text);

// Gives an object's member the value of an attribute written on that line of the document.
using XmlValueSetter = std::function<void(JObject& object, const Member& member, const char* text, int32_t line)>;

// Parses the text and builds the object of its first element, into the target when given;
// source names the document in the parse-error line. Each attribute's value goes through
// set when given (else SetValueText without a line). Null on failure.
JObject* LoadXmlText(std::string_view text, JObject* target, const char* source, const XmlValueSetter& set = nullptr);

// Builds the object of one element and its children, into the target when given.
JObject* BuildFromXml(const TiXmlElement* element, JObject* target);

// The element tree of the object and its subtree; null when a class in it is not registered
// or it is nested too deep.
std::unique_ptr<TiXmlElement> MakeXmlElement(JObject* object);

// Appends a "signal" element for each connection the object declared.
void AddSignalElements(JObject* object, TiXmlElement& element);

// Prints the object's tree (four blanks a level, "\n" line ends, no declaration) onto the
// stream; false when no element could be made or the stream failed.
bool WriteXml(JObject* object, OutStream& out);

// Prints the class metadata document onto the stream; false when the stream failed.
bool WriteClassMetaXml(OutStream& out);
