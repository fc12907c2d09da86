#include "app/engine_main.h"

#include "app/startup.h"
#include "core/base/log.h"
#include "core/base/option_list.h"

int EngineMain(int argc, const char* const* argv) {
  Log::Instance();  // the start banner is taken before anything else can log
  const InlineString command_line = OptionList::JoinArguments(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv);
  return RunEngine(command_line.c_str(), true);
}
