#pragma once
// The syntax tree of a JML text: one JmlNode per block, holding its attributes and child
// blocks in file order, each by value. The parser fills it; the object builder reads it and
// the writer composes one from objects. A node owns its whole subtree; nothing in it points
// back into the text it was read from.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/inline_string.h"

// What an attribute value's leading "<<", ">>" or "<>" declares; the numbers are the
// connection kinds of the signal server.
enum class JmlConnection : int32_t {
  None = 0,  // a plain value for the member's text form
  In = 1,    // "<<": the member receives from the path
  Out = 2,   // ">>": the member sends to the path
  Both = 3,  // "<>": both of the above
};

// One "name = value" line of a block.
// The connection kind a value text declares by its first two characters ("<<", ">>", "<>").
JmlConnection ConnectionPrefixOf(std::string_view text);

struct JmlAttribute {
  InlineString name;   // as written; members are matched without regard to case
  InlineString value;  // the value text; the values of a braced list joined by ", "
  int32_t line = 0;    // line of the name in the text; 0 when not read from text
  bool braced = false; // the value was a braced list: data, never a connection
  // The value as written when it ran on into other characters ("0xff60zz18", of which the
  // value is 0xff60); empty when the value is all that was written.
  std::string written{};

  // The kind declared by the value's first two characters; None for a braced list, so a
  // string list whose first item begins with "<<" or ">>" stays a list.
  JmlConnection Connection() const;
  std::string_view ConnectionPath() const;  // the value after the prefix; empty for None
};

// One block: a class word with an optional quoted name, and either a body in braces (full)
// or nothing (a reference to another object file).
struct JmlNode {
  InlineString class_name;               // the class word of the header
  InlineString name;                     // the quoted name; empty when the header has none
  bool full = true;                      // false: a reference block, a header without body
  int32_t line = 0;                      // line of the class word; 0 when not read from text
  std::vector<JmlAttribute> attributes;  // in file order
  std::vector<JmlNode> children;         // child blocks in file order

  void Clear();  // back to a new node: empty texts, no attributes or children, full
};
