#pragma once
// The debugger output: where log lines go for a developer watching the running program.
// It writes to stderr unless a sink is installed (tests capture it this way).
#include <functional>
#include <string_view>

namespace platform {

using DebugSink = std::function<void(std::string_view)>;

void DebugOutput(std::string_view text);   // hands text to the sink as it stands
void SetDebugSink(DebugSink sink);         // an empty sink restores stderr

}  // namespace platform
