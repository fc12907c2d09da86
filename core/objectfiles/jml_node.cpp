/*
 * Tells which connection an attribute value declares by its two leading characters, and the path
 * after them, and resets a node to the state of a new one.
 */
#include "core/objectfiles/jml_node.h"

JmlConnection JmlAttribute::Connection() const {
  return braced ? JmlConnection::None : ConnectionPrefixOf(value.View());
}

JmlConnection ConnectionPrefixOf(std::string_view text) {
  // A text of just "<<" still declares In, with an empty path.
  if (text.size() < 2) return JmlConnection::None;
  if (text[0] == '<' && text[1] == '<') return JmlConnection::In;
  if (text[0] == '>' && text[1] == '>') return JmlConnection::Out;
  if (text[0] == '<' && text[1] == '>') return JmlConnection::Both;
  return JmlConnection::None;
}

std::string_view JmlAttribute::ConnectionPath() const {
  if (Connection() == JmlConnection::None) return {};
  return value.View().substr(2);
}

void JmlNode::Clear() {
  class_name = "";
  name = "";
  full = true;
  line = 0;
  attributes.clear();
  children.clear();
}
