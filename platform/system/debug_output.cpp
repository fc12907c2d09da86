#include "platform/system/debug_output.h"

#include <cstdio>
#include <utility>

namespace platform {
namespace {

DebugSink& Sink() {
  // Made on first use and never destroyed, so static users are safe early and at exit alike
  // (the log writes its last lines while statics are being destroyed).
  static DebugSink* const sink = new DebugSink;
  return *sink;
}

}  // namespace

void DebugOutput(std::string_view text) {
  if (Sink()) {
    Sink()(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void SetDebugSink(DebugSink sink) { Sink() = std::move(sink); }

}  // namespace platform
