#include "core/base/named_at.h"

#include "core/interfaces/persist_interface.h"

namespace {

const InlineString* g_current = nullptr;

}  // namespace

NamedAt::NamedAt(const InlineString& where) : outer_(g_current) { g_current = &where; }

NamedAt::~NamedAt() { g_current = outer_; }

std::string NamedAt::Suffix() {
  if (!g_current || g_current->Empty()) return "";
  return std::string(" (") + g_current->c_str() + ")";
}

InlineString NamedHere() {
  return g_persist_interface ? InlineString(g_persist_interface->ApplyingAt().c_str()) : InlineString();
}
