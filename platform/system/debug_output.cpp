#include "platform/system/debug_output.h"

#include <cstdio>
#include <utility>

namespace platform {
namespace {

DebugSink& Sink() {
  static DebugSink sink;  // constructed on first use, so early static users are safe
  return sink;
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
