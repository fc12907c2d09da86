#pragma once
// Writes a JmlNode tree as JML text in the layout the engine saves: a header line with the
// class word, a blank and the quoted name; the opening brace on a line of its own; one
// "name = value;" line per attribute with the '=' signs of a block in one column; the child
// blocks indented four blanks further; the closing brace at the header's indent. A reference
// block is its header and ';' alone. Texts are written as they stand: whoever makes the tree
// quotes string values (the object builder does).
#include <cstdint>
#include <string_view>

#include "core/objectfiles/jml_node.h"

class OutStream;

// True when the value text, written unquoted after '=', reads back as one value: empty, one
// word, number or hexadecimal number, or a braced list of such values and quoted strings.
// Anything else (an exponent such as "1e-07" scans as three tokens) must be quoted. Values
// longer than one scanner read are taken as they are.
bool JmlValueReadsBack(std::string_view value);

// Writes the text of the node and its subtree at the indent depth straight to the stream, a
// piece at a time through its buffer; false once the stream has failed.
bool WriteJml(const JmlNode& node, OutStream& out, int32_t depth);
