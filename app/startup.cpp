#include "app/startup.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

#include "app/media_paths.h"
#include "core/base/log.h"
#include "core/base/option_list.h"
#include "core/interfaces/file_interface.h"
#include "core/interfaces/persist_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/objects/core_object.h"
#include "core/objects/core_registration.h"
#include "game/game_module.h"
#include "platform/system/stop_signals.h"
#include "render/render_module.h"
#include "scene/logic/logic_module.h"
#include "scene/lua/lua_module.h"
#include "scene/nature/nature_module.h"
#include "scene/scene_module.h"
#include "scene/sound/sound_module.h"
#include "scene/video/video_module.h"
#include "sim/particles/particle_module.h"
#include "sim/physics/physics_module.h"
#include "tools/convert/model_converter.h"
#include "tools/editor/editor_module.h"
#include "tools/viewer/model_viewer.h"
#include "tools/viewer/viewer_module.h"
#include "window/dialogs/dialog.h"
#include "window/window_module.h"
#include "window/server/window_server.h"

const char* const kStartupServers[11] = {"animserver",  "stringserver",   "windowserver", "renderserver",
                                         "drawserver",  "modelserver",    "particleserver", "luaserver",
                                         "soundserver", "physicsserver", "videoserver"};

namespace {

// The options the program knows; each other one is named once, and the program goes on.
constexpr const char* kKnownOptions[] = {"window", "convert", "model", "anim", "script", "media"};

void WarnUnknownOptions(const OptionList& options) {
  std::vector<std::string_view> named;
  for (const OptionList::Option& option : options.Options()) {
    const std::string_view name = option.name.View();
    const bool known = std::any_of(std::begin(kKnownOptions), std::end(kKnownOptions),
                                   [&](const char* option_name) { return name == option_name; });
    if (known || std::find(named.begin(), named.end(), name) != named.end()) continue;
    named.push_back(name);
    LogWarning("Unknown option --%s; it is ignored", option.name.c_str());
  }
}

// The X11 window id "--window" names, as xwininfo prints it ("0x1e00003") or in decimal; 0
// without the option. False, with one line, for any other text and for an id outside 1 to
// 4294967295 (0 names no window).
bool ReadWindowOption(const OptionList& options, WindowHandle* handle) {
  *handle = 0;
  const char* text = options.Find("window");
  if (!text) return true;
  const std::string_view value(text);
  const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  const std::string_view digits = hex ? value.substr(2) : value;
  uint64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id, hex ? 16 : 10);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || id == 0 ||
      id > std::numeric_limits<WindowHandle>::max()) {
    LogError("--window=%s names no window: a window id is a number from 1 to 4294967295, in decimal or as 0x "
             "and hex digits",
             text);
    return false;
  }
  *handle = static_cast<WindowHandle>(id);
  return true;
}

JObject* LoadObjectFile(const char* name) {
  return g_persist_interface ? g_persist_interface->Load(name, nullptr) : nullptr;
}

void DescribeServers(JCore* core) {
  JGroup* servers = FindServerGroup(core);
  if (!servers) return;
  InlineString names;
  for (int32_t i = 0; i < servers->NumChildren(); ++i) {
    if (i) names.Append(", ");
    names.Append(servers->GetChild(i)->GetName());
  }
  LogInfo("Servers: %s", names.c_str());
}

void DescribeSearchPaths() {
  if (!g_file_interface) return;
  for (int32_t i = 0; i < g_file_interface->NumSearchPaths(); ++i) {
    LogInfo("Media search path: %s", g_file_interface->GetSearchPath(i));
  }
  // A program built outside its source tree has no "media" beside it.
  if (g_file_interface->NumSearchPaths() == 0) LogError("No media folder was found; pass one with --media=<folder>");
}

// The window server among the servers (a prototype outside the tree does not count).
JWindowServer* FindWindowServer(JCore* core) {
  JGroup* servers = FindServerGroup(core);
  for (int32_t i = 0; servers && i < servers->NumChildren(); ++i) {
    if (auto* window_server = ObjectCast<JWindowServer>(servers->GetChild(i))) return window_server;
  }
  return nullptr;
}

// Set, under the log's writer, once the main thread writes its last lines: a stop that came
// too late to end the program for it leaves them to it.
std::atomic<bool> g_last_lines{false};
// The code the program ends with: a stop's 0 until the main thread begins to end with its own,
// which a request during the end then keeps; and whether its exit line is written.
volatile std::sig_atomic_t g_exit_code = 0;
volatile std::sig_atomic_t g_exit_written = 0;

// Shuts the tree down: the core's destruction takes every server and the root with it. The
// counts the log still holds come before the exit line, which is the last.
int Finish(JCore* core, int exit_code) {
  g_exit_code = exit_code;
  platform::StopEnding();
  core->AddRef();
  core->Release();
  {
    const std::lock_guard<std::recursive_timed_mutex> writing(Log::Writer());
    g_last_lines = true;
  }
  Log::Instance().SayRepeats();
  LogInfo("Exit code %d", exit_code);
  g_exit_written = 1;
  return exit_code;
}

// A stop asked from outside while the program starts: the root loaded so far goes, and the
// program ends as from the frame loop.
int Stop(JCore* core, JObject* root) {
  if (root) root->Release();
  return Finish(core, 0);
}

// A stop was asked and the main thread did not see it in the grace (one long library call, a
// script that took its own checks away), or did not end in the time for ending: the log's
// last lines as Finish writes them, then the program ends with the exit code of a stop.
void EndOverdue(int seconds) {
  std::recursive_timed_mutex& writer = Log::Writer();
  if (writer.try_lock_for(std::chrono::seconds(1))) {
    if (g_last_lines) {  // the main thread is writing them: it ends by itself
      writer.unlock();
      return;
    }
    Log& log = Log::Instance();
    char line[128];
    std::snprintf(line, sizeof(line), "Still at work %d seconds after the request to end: the program ends now",
                  seconds);
    log.AddLine(LogSeverity::Warning, line, LogPlace{__FILE__, __LINE__});
    log.SayRepeats();
    char exit_line[32];
    std::snprintf(exit_line, sizeof(exit_line), "Exit code %d", static_cast<int>(g_exit_code));
    log.AddLine(LogSeverity::Info, exit_line, LogPlace{__FILE__, __LINE__});
  }
  ::_exit(g_exit_code);
}

// A second request to end: the exit line, unless the main thread wrote it, and the program ends
// at once with the code it was ending with.
void EndAtOnce() {
  if (!g_exit_written) Log::WriteExitLineNow(g_exit_code);
  ::_exit(g_exit_code);
}

}  // namespace

void RegisterModules() {
  // The fixed order of the module registrations.
  RegisterModelClasses();
  RegisterEditorModule();
  RegisterLogicModule();
  RegisterNatureModule();
  RegisterParticleModule();
  RegisterRenderClasses();
  RegisterGameModule();
  RegisterSceneModule();
  RegisterLuaModule();
  RegisterSoundModule();
  RegisterProcTextureModule();
  RegisterWindowClasses();
  RegisterVideoModule();
  RegisterPhysicsModule();
  RegisterMazeModule();
  RegisterViewerClasses();
}

int RunEngine(const char* command_line, bool whole_process) {
  // TERM, HUP and INT from here on end the program through Finish, as a closed window does.
  // Whatever the main thread is doing then, the program ends a few seconds after the request,
  // and at once at a second one.
  g_last_lines = false;
  g_exit_code = 0;
  g_exit_written = 0;
  const platform::StopSignals stop_signals(whole_process ? platform::StopEnds{EndOverdue, EndAtOnce}
                                                         : platform::StopEnds{});
  RegisterCoreClasses();
  auto* core = new JCore;
  core->SetName("core");
  if (JCore::Instance() != core) {
    delete core;
    return 1;
  }
  OptionList options(command_line);
  WarnUnknownOptions(options);
  WindowHandle window_handle = 0;
  if (!ReadWindowOption(options, &window_handle)) return Finish(core, 1);
  RegisterModules();
  core->Init();

  if (options.Find("convert")) return Finish(core, ConvertModel(options));

  AddParentMediaPath();
  const char* script = options.Find("script");
  if (script) {
    AddScriptMediaPath(script);
  } else {
    AddProgramMediaPath();
  }
  // Each --media in the order given, so that a caller's folders come before one it adds last;
  // all of them before the script loads, so that the files its reference blocks name are found.
  for (const OptionList::Option& option : options.Options()) {
    if (option.name == "media") AddMediaOption(option.value.c_str());
  }
  WarnUnsearchedScriptFolder(script);

  JObject* root = nullptr;
  if (script) {
    root = LoadObjectFile(script);  // loaded before the servers exist; attached after
    if (root) root->AddRef();
    if (platform::StopRequested()) return Stop(core, root);
    if (!root) {
      // Running the boot file instead would hide the mistake behind another program.
      LogError("Could not load the script object <%s>", script);
      return Finish(core, 1);
    }
  }

  DescribeSearchPaths();
  for (const char* server : kStartupServers) core->CreateServer(server);
  DescribeServers(core);
  if (g_window_interface) g_window_interface->SetWindowHandle(window_handle);
  core->InitTree();

  if (!root && !platform::StopRequested()) {
    root = LoadObjectFile("qorbex");
    if (!root && !platform::StopRequested()) return Finish(core, 1);
    if (root) root->AddRef();
  }
  if (platform::StopRequested()) return Stop(core, root);
  InlineString root_path;
  root->GetFullPath(root_path);  // no parent yet: the root's own name
  core->SetRootObject(root_path.c_str());
  core->SetRootHandle(root);
  LogInfo("Running <%s>", root_path.c_str());

  JWindowServer* window_server = FindWindowServer(core);
  if (!window_server) {
    LogError("There is no window server to run <%s>", root_path.c_str());
    root->Release();
    return Finish(core, 1);
  }
  window_server->AddChild(root, 0);
  root->Release();  // the window server holds it now
  root->InitTree();
  if (platform::StopRequested()) return Finish(core, 0);
  if (ModelViewer* viewer = AsModelViewer(root)) StartModelViewer(*viewer, options.Find("model"), options.Find("anim"));
  if (JDialog* dialog = AsDialog(root)) dialog->Show();
  return Finish(core, window_server->Run());
}
