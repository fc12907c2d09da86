#include "app/engine_main.h"

#include "core/log.h"
#include "core/option_list.h"

int EngineMain(int argc, const char* const* argv) {
  Log::Instance();  // the start banner is taken before anything else can log
  const InlineString command_line = OptionList::JoinArguments(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv);
  OptionList options(command_line.c_str());
  LogInfo("Command line: %s", command_line.c_str());
  for (const OptionList::Option& option : options.Options()) {
    LogInfo("Option %s = \"%s\"", option.name.c_str(), option.value.c_str());
  }
  return 0;
}
