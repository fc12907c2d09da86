/*
 * Keeps a stack of entries, one for each picture in force, and a draw vertex hook that applies
 * only the top entry. Each push, leave, suspend and resume flushes the draw queue before the hook
 * changes. After a push or a drop, the hook is installed while the stack holds entries and cleared
 * once it is empty. Enter copies the shift and origin from the entry below it, so an offscreen
 * shift carries on through nested pictures.
 */
#include "game/pictures/picture_hooks.h"

#include <vector>

#include "core/interfaces/draw_interface.h"

namespace {

struct Entry {
  const JObject* owner;
  VertexDisplacer* displacer;  // null: none
  bool shifted;                // the vertices are moved by minus origin
  Vec2 origin;
};

std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

void ScreenVertexHook(void* vertices, int32_t count, DrawVertexKind kind) {
  if (kind != DrawVertexKind::Screen || Entries().empty() || !vertices) return;
  const Entry& top = Entries().back();
  auto* v = static_cast<VertexXYZWDSUV*>(vertices);
  if (top.displacer) top.displacer->Displace(v, count);
  // The displacer runs first, and the origin shift applies to its output.
  if (!top.shifted) return;
  for (int32_t i = 0; i < count; ++i) {
    v[i].x -= top.origin.x;
    v[i].y -= top.origin.y;
  }
}

void Flush() {
  if (g_draw_interface) g_draw_interface->Flush();
}

void Install() {
  if (g_draw_interface) g_draw_interface->SetVertexHook(Entries().empty() ? nullptr : ScreenVertexHook);
}

void Push(Entry entry) {
  Flush();
  Entries().push_back(entry);
  Install();
}

// Drops the owner's entry and those above it; false when it has none.
bool Drop(const JObject* owner) {
  std::vector<Entry>& entries = Entries();
  // Searches from the top, so a repeated owner's latest entry goes; dropping B from A, B, C leaves
  // only A.
  for (size_t i = entries.size(); i-- > 0;) {
    if (entries[i].owner == owner) {
      entries.resize(i);
      return true;
    }
  }
  return false;
}

}  // namespace

namespace picture_hooks {

void Enter(const JObject* owner, VertexDisplacer* displacer) {
  const std::vector<Entry>& entries = Entries();
  Entry entry{owner, displacer, false, {}};
  if (!entries.empty()) {
    entry.shifted = entries.back().shifted;
    entry.origin = entries.back().origin;
    // A null displacer inherits the enclosing one rather than stopping displacement.
    if (!displacer) entry.displacer = entries.back().displacer;
  }
  Push(entry);
}

void EnterOffscreen(const JObject* owner, const Vec2& origin) { Push({owner, nullptr, true, origin}); }

void Leave(const JObject* owner) {
  Flush();
  if (Drop(owner)) Install();
}

void Forget(const JObject* owner) {
  // Unlike Leave, nothing queued is flushed first.
  if (Drop(owner)) Install();
}

void Suspend() {
  Flush();
  if (g_draw_interface) g_draw_interface->SetVertexHook(nullptr);
}

void Resume() {
  Flush();
  Install();
}

int32_t Depth() { return static_cast<int32_t>(Entries().size()); }

}  // namespace picture_hooks
