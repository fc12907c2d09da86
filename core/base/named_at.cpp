/*
 * Keeps a stack of NamedAt scopes through one file-level pointer. Each constructor pushes itself
 * and links to the scope that was innermost, and its destructor restores that scope, so scopes
 * must end in the reverse order of their creation. Where, Suffix and What read only the innermost
 * scope.
 */
#include "core/base/named_at.h"

#include "core/files/file_path.h"
#include "core/interfaces/persist_interface.h"

namespace {

const NamedAt* g_current = nullptr;

}  // namespace

NamedAt::NamedAt(const InlineString& where, const char* what) : outer_(g_current), where_(where), what_(what) {
  g_current = this;
}

NamedAt::~NamedAt() { g_current = outer_; }

std::string NamedAt::Where() { return g_current ? std::string(g_current->where_.c_str()) : std::string(); }

std::string NamedAt::Suffix() {
  const std::string where = Where();
  return where.empty() ? where : " (" + where + ")";
}

const char* NamedAt::What(const char* fallback) {
  return g_current && g_current->what_ ? g_current->what_ : fallback;
}

InlineString NamedHere() {
  return g_persist_interface ? InlineString(g_persist_interface->ApplyingAt().c_str()) : InlineString();
}

std::string NotAmongTheMedia(const char* name, const char* extension) {
  FilePath file(name ? name : "");
  // An empty or null extension keeps the extension already in the name.
  if (extension && *extension) file.SetExtension(extension);
  return std::string("there is no ") + file.NameExt() + " among the media";
}
