/*
 * Tests that run the whole program through RunEngine with a command line and check its exit code
 * and logged lines. They cover the order in which servers are created, the order of module
 * registration, media search paths, the --script, --window, --convert and unknown options, and
 * boot dialogs. Run wraps each call in a LogCapture and keeps the messages, which Logged then
 * matches line by line. The Quitter and DialogProbe classes must be registered before Run so that
 * a script can name them. When the frame loop runs, they record what they saw into globals and end
 * it by calling g_window_interface->Exit().
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "core/objects/core_object.h"
#include "mediasrc/models/figure_export.h"
#include "platform/window/sdl_session.h"
#include "support/environment_value.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"
#include "window/base/widget.h"

namespace {

// What the test root saw when it was made, initialised and walked.
struct Seen {
  // Stays -1 if no core instance or no server group existed when the Quitter was built; otherwise
  // it holds the number of servers made so far.
  int servers_when_made = -1;
  std::string parent_when_initialised;
  std::string root_object;
  int frames_drawn = 0;
};
// Each Quitter constructor resets this global, so it always describes the most recently built
// root.
Seen g_seen;

// A root object for the tests: notes what it sees, and ends the frame loop after some frames.
class Quitter : public JObject {
  ENGINE_CLASS(Quitter)
  Quitter() {
    // The core may not exist yet, so its server group is looked up only when it does; the script
    // test expects 3 here.
    JGroup* servers = JCore::Instance() ? FindServerGroup(JCore::Instance()) : nullptr;
    g_seen = Seen{};
    g_seen.servers_when_made = servers ? servers->NumChildren() : -1;
  }
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    // Binding the member "Frames" lets a script line such as "Frames = 3;" set frames_left_ before
    // the first frame.
    BindInt(info, "Frames", &Quitter::frames_left_);
  }
  void Init() override {
    g_seen.parent_when_initialised = GetParent() ? GetParent()->GetName() : "";
    // The root object's name is read at Init, while the root is attached under the window server.
    g_seen.root_object = JCore::Instance()->GetRootObject();
  }
  void PreRender() override {
    ++g_seen.frames_drawn;
    // Decrements before testing, so Frames = 3 gives exactly 3 PreRender calls; a value of 0 or
    // below still draws one frame. Without a window interface the loop is never ended from here.
    if (--frames_left_ <= 0 && g_window_interface) g_window_interface->Exit();
  }

 private:
  // Defaults to one frame when the script leaves Frames unset.
  int32_t frames_left_ = 1;
};

class StartupTest : public RegistryTest {
 protected:
  // Runs the program on a command line and keeps what it logged.
  int Run(const std::string& command_line) {
    // The capture lives only for this call; its messages are copied out before it is destroyed, so
    // each Run replaces the previous run's messages_.
    LogCapture capture;
    const int code = RunEngine(command_line.c_str());
    messages_ = capture.Messages();
    return code;
  }
  // Compares whole lines with ==, so a prefix of a logged line does not match.
  bool Logged(const std::string& text) const {
    for (const auto& message : messages_) {
      if (message == text) return true;
    }
    return false;
  }
  // A script of one quitter, run for a frame, in a "media" folder of the folder.
  std::string QuitterScript(TempFolder& folder) {
    // The class is registered before the script is written and run, so the loader can create the
    // lowercase "quitter" block.
    RegisterClassOf<Quitter>("Quitter");
    return folder.WriteFile("media/start.tjml", "quitter \"start\" { Frames = 1; }\n");
  }
  std::vector<std::string> messages_;
};

TEST_F(StartupTest, ServersAreCreatedInOrderAndMissingOnesLogged) {
  TempFolder media;
  // An empty media folder holds no boot file, so the program ends with code 1 after creating its
  // servers.
  EXPECT_EQ(Run("--media=" + media.Path().string()), 1);  // no boot file there
  EXPECT_TRUE(Logged("Servers: signal, persist, file, anim, string, wnd, render, draw, model, particle, lua, sound, physics, video"))
      << ::testing::PrintToString(messages_);
  // These are the servers listed after wnd; none of them may log a creation failure.
  for (const char* made : {"renderserver", "drawserver", "modelserver", "particleserver", "luaserver", "soundserver",
                           "physicsserver", "videoserver"}) {
    EXPECT_FALSE(Logged(std::string("Could not create server: ") + made + ".")) << made;
  }
}

TEST_F(StartupTest, TheNatureAndParticleModulesRegisterBetweenLogicAndRendering) {
  RegisterModules();
  std::vector<std::string> names;
  // Collects the registered names in registration order, so positions show which module registered
  // first.
  for (int32_t i = 0; i < Registry().NumClasses(); ++i) names.emplace_back(Registry().ClassAt(i)->RegisteredName().c_str());
  const auto first = std::find(names.begin(), names.end(), "JProcTree");
  ASSERT_NE(first, names.end());
  ASSERT_GT(first, names.begin());
  // Guards the dereference of first + 8 below. In the expected layout, JProcTree through JTerrain
  // fill 8 slots, so index i + 8 is the particle module's first class.
  ASSERT_LT(first + 8, names.end());
  EXPECT_EQ(*(first - 1), "JCall");  // the logic module's last
  EXPECT_EQ(*(first + 7), "JTerrain");
  EXPECT_EQ(*(first + 8), "ParticleServer");  // the particle module's first
  const auto render = std::find(names.begin(), names.end(), "JRenderServer");  // the rendering classes' first
  ASSERT_NE(render, names.end());
  EXPECT_EQ(*(render - 1), "PSMoveRate");  // the particle module's last
}

TEST_F(StartupTest, MediaOptionAddsASearchPathOnlyWithAValue) {
  TempFolder media;
  Run("--media=" + media.Path().string());
  int with_value = 0;
  // rfind(prefix, 0) == 0 is a prefix test; each match adds 1 to the count.
  for (const auto& message : messages_) with_value += message.rfind("Media search path: ", 0) == 0;
  Run("--media");
  int without_value = 0;
  for (const auto& message : messages_) without_value += message.rfind("Media search path: ", 0) == 0;
  // A bare --media with no value must add exactly one search path fewer than --media=<folder>.
  EXPECT_EQ(with_value, without_value + 1);
}

TEST_F(StartupTest, WithoutAnyMediaFolderTheOptionIsNamed) {
  const std::string hint = "No media folder was found; pass one with --media=<folder>";
  // With an empty command line, no media folder is found next to the test program, so the hint is
  // logged and the exit code is 1.
  EXPECT_EQ(Run(""), 1);  // nothing beside the test program
  EXPECT_TRUE(Logged(hint)) << ::testing::PrintToString(messages_);
  TempFolder media;
  Run("--media=" + media.Path().string());
  EXPECT_FALSE(Logged(hint));
}

TEST_F(StartupTest, MediaOptionNamingNothingIsRefusedNotItsParent) {
  TempFolder parent;
  const std::string typo = (parent.Path() / "no_such_media").string();
  Run("--media=" + typo);
  EXPECT_TRUE(Logged("Media folder <" + typo + "> does not exist; it is not searched."))
      << ::testing::PrintToString(messages_);
  std::string parent_text = parent.Path().string();
  // The engine logs search paths with backslashes, so the parent path is converted the same way
  // before it is looked for.
  std::replace(parent_text.begin(), parent_text.end(), '/', '\\');
  for (const auto& message : messages_) {
    if (message.rfind("Media search path: ", 0) == 0) {
      EXPECT_EQ(message.find(parent_text), std::string::npos) << message;
    }
  }
}

TEST_F(StartupTest, AScriptThatLoadsNothingEndsTheProgram) {
  TempFolder folder;
  // The script file does not exist; the run must stop with code 1 instead of falling back to the
  // boot file.
  const std::string script = (folder.Path() / "media" / "missing.tjml").string();
  EXPECT_EQ(Run("--script=" + script), 1);
  EXPECT_TRUE(Logged("Could not load the script object <" + script + ">")) << ::testing::PrintToString(messages_);
  EXPECT_FALSE(Logged("Servers: signal, persist, file, anim, string, wnd, render"));  // no boot file ran instead
  EXPECT_FALSE(Logged("Running <qorbex>"));
}

TEST_F(StartupTest, AWindowOptionIsHandedToTheWindowServer) {
  TempFolder folder;
  const std::string script = QuitterScript(folder);
  // No other program's window goes by that number here: the window server says it tried it,
  // given in decimal or as xwininfo prints it.
  for (const char* id : {"4242", "0x1092", "0X1092", "0x00001092", "04242"}) {
    Run(std::string("--window=") + id + " --script=" + script);
    const bool tried = std::any_of(messages_.begin(), messages_.end(), [](const std::string& message) {
      return message.rfind("Could not adopt window 4242:", 0) == 0;
    });
    EXPECT_TRUE(tried) << id << ": " << ::testing::PrintToString(messages_);
    EXPECT_FALSE(Logged("Could not initialize d3d8.")) << id << ": one line for the one failure";
  }
  // Anything else names no window: one line, exit code 1, and no window of the program's own.
  for (const char* id : {"abc", "", "0", "0x0", "-1", "+5", "12345678901234567890", "4294967296", "0x100000000",
                         "0x", "0x1g", "12ab", "4294967295x"}) {
    // No Quitter is built when the option is refused, so g_seen is reset here to keep frames_drawn
    // at 0 from an earlier iteration.
    g_seen = Seen{};
    EXPECT_EQ(Run(std::string("--window=") + id + " --script=" + script), 1) << id;
    // Exactly one logged line mentions "window": the refusal itself, with no follow-up failure
    // from creating a window.
    EXPECT_EQ(std::count_if(messages_.begin(), messages_.end(),
                            [](const std::string& message) { return message.find("window") != std::string::npos; }),
              1)
        << id << ": " << ::testing::PrintToString(messages_);
    EXPECT_TRUE(Logged(std::string("--window=") + id +
                       " names no window: a window id is a number from 1 to 4294967295, in decimal or as 0x and hex "
                       "digits"))
        << id << ": " << ::testing::PrintToString(messages_);
    EXPECT_EQ(g_seen.frames_drawn, 0) << id;
  }
}

TEST_F(StartupTest, AnUnknownOptionIsNamedOnceAndTheProgramGoesOn) {
  TempFolder folder;
  const std::string script = QuitterScript(folder);
  // Options are case-sensitive, so --Media is unknown. --bogus appears twice, once with a value,
  // yet is named only once, and the run still reaches exit code 0 after one frame.
  EXPECT_EQ(Run("--bogus --script=" + script + " --bogus=2 --Media=x"), 0);
  EXPECT_EQ(std::count(messages_.begin(), messages_.end(), "Unknown option --bogus; it is ignored"), 1)
      << ::testing::PrintToString(messages_);
  EXPECT_TRUE(Logged("Unknown option --Media; it is ignored")) << ::testing::PrintToString(messages_);
  EXPECT_EQ(g_seen.frames_drawn, 1);
  Run("--script=" + script + " --media=" + folder.Native());
  for (const std::string& message : messages_) EXPECT_EQ(message.rfind("Unknown option", 0), std::string::npos) << message;
}

// Exit code 0 only when every file asked for was written.
TEST_F(StartupTest, ConvertWritesBesideItsInputAndEndsWithWhetherItDid) {
  const mediasrc::FigureExport figure = mediasrc::MakeFigureExport();
  struct Case {
    const char* options;  // %s: the folder
    int exit_code;
    std::vector<const char*> written;
    std::vector<const char*> not_written;
  };
  // In the last case the model converts but run.raw is missing, so ship.tmdl is written and the
  // exit code is still 1.
  const Case cases[] = {
      {"--convert --model=%s/ship.tbm", 0, {"ship.tmdl"}, {"walk.tanm"}},
      {"--convert --anim=%s/walk.raw", 0, {"walk.tanm"}, {"ship.tmdl"}},
      {"--convert --model=%s/boat.tbm", 1, {}, {"ship.tmdl", "boat.tmdl", "walk.tanm"}},  // no such file
      {"--convert --model=%s/ship.tbm --anim=%s/run.raw", 1, {"ship.tmdl"}, {"run.tanm", "walk.tanm"}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.WriteFile("ship.tbm", figure.tbm);
    folder.WriteFile("ship.tbg", std::string(figure.tbg.begin(), figure.tbg.end()));
    folder.WriteFile("walk.raw", std::string(figure.walk.begin(), figure.walk.end()));
    std::string options = c.options;
    // Replaces every %s with the folder; the fourth case has two.
    for (size_t at = options.find("%s"); at != std::string::npos; at = options.find("%s")) {
      options.replace(at, 2, folder.Native());
    }
    EXPECT_EQ(Run(options), c.exit_code) << options;
    EXPECT_FALSE(Logged("Servers: signal, persist, file, anim, string, wnd")) << options;  // no other server
    for (const char* file : c.written) EXPECT_TRUE(std::filesystem::exists(folder.Path() / file)) << options;
    for (const char* file : c.not_written) EXPECT_FALSE(std::filesystem::exists(folder.Path() / file)) << options;
  }
  TempFolder folder;
  folder.WriteFile("walk.raw", std::string(figure.walk.begin(), figure.walk.end()));
  Run("--convert --anim=" + folder.Native("walk.raw"));
  // The converted animation takes its name from the input file's stem: "walk" from walk.raw.
  EXPECT_NE(folder.ReadFile("walk.tanm").find("modelanim \"walk\""), std::string::npos);  // named after the file
}

TEST_F(StartupTest, ScriptLoadsBeforeTheServersAndRunsAttachedToTheWindowServer) {
  TempFolder folder;
  const auto script = folder.Path() / "media" / "boot" / "start.tjml";
  std::filesystem::create_directories(script.parent_path());
  // Frames = 3 keeps the loop running three frames; the nested ref block is loaded along with the
  // root.
  std::ofstream(script) << "quitter \"start\" { Frames = 3; ref \"echo\" { Object = \"later\"; } }\n";
  RegisterClassOf<Quitter>("Quitter");

  EXPECT_EQ(Run("--script=" + script.string()), 0);
  // Only the signal, persist and file servers exist while the script is loaded, so the script is
  // read before the rest are created.
  EXPECT_EQ(g_seen.servers_when_made, 3);  // signal, persist and file only
  EXPECT_EQ(g_seen.parent_when_initialised, "wnd");
  EXPECT_EQ(g_seen.root_object, "start");  // the plain name: taken before it was attached
  EXPECT_EQ(g_seen.frames_drawn, 3);
  // The folder up to and including "media" became a search path.
  std::string media = (folder.Path() / "media").string() + "\\";
  std::replace(media.begin(), media.end(), '/', '\\');
  EXPECT_TRUE(Logged("Media search path: " + media)) << ::testing::PrintToString(messages_);
}

TEST_F(StartupTest, AScriptPathRelativeToTheMediaFolderAddsIt) {
  TempFolder folder;
  const auto script = folder.Path() / "media" / "boot" / "start.tjml";
  std::filesystem::create_directories(script.parent_path());
  // A reference block is loaded with the script, from the media folder the script path names.
  std::ofstream(script) << "quitter \"start\" { widget \"inner\"; }\n";
  std::ofstream(folder.Path() / "media" / "inner.tjml") << "widget \"inner\" {}\n";
  RegisterClassOf<Quitter>("Quitter");
  // The relative script path resolves against the working directory, so it is switched to the
  // temporary folder and restored right after Run, before any expectation can stop the test.
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  const int code = Run("--script=media/boot/start.tjml");
  std::filesystem::current_path(before);
  EXPECT_EQ(code, 0);
  for (const std::string& message : messages_) {
    // A reference that fails to load would name <inner> in a log line; no line may.
    EXPECT_EQ(message.find("<inner>"), std::string::npos) << message;  // found, so not named
  }
}

// What the dialog probe saw: when the dialog announced itself shown, in its first frame, and
// when it announced itself closed.
std::vector<std::string> g_dialog_seen;

// Sits in a boot dialog: notes the root object, the focus and the dialog's visibility when the
// dialog's "OnShow" and "OnClose" reach it, and closes the dialog in the first frame.
class DialogProbe : public JObject {
  ENGINE_CLASS(DialogProbe)
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindMethod(info, "Shown", &DialogProbe::Shown);
    BindMethod(info, "Closed", &DialogProbe::Closed);
  }
  void PreRender() override {
    Note("frame");
    // Closing the parent dialog inside the first frame makes the "closed" note follow the "frame"
    // note; Exit then ends the loop.
    GetParent()->InvokeMember("Close", -1);
    g_window_interface->Exit();
  }

 private:
  void Shown() { Note("shown"); }
  void Closed() { Note("closed"); }
  void Note(const std::string& when) {
    // Focus may be absent, which is recorded as "none".
    JWidget* focus = g_window_interface ? g_window_interface->GetFocus() : nullptr;
    g_dialog_seen.push_back(when + ": root " + JCore::Instance()->GetRootObject() + ", focus " +
                            (focus ? focus->GetName() : "none") + ", visible " +
                            (GetParent()->IsVisible() ? "yes" : "no"));
  }
};

TEST_F(StartupTest, ABootDialogIsShownWithItsDefaultFocusAndCanClose) {
  TempFolder folder;
  const auto script = folder.Path() / "media" / "page.tjml";
  std::filesystem::create_directories(script.parent_path());
  // The dialog starts hidden, so the "shown" note can only come from startup showing it, with
  // DefaultFocus giving "ok" the focus.
  std::ofstream(script) << "dialog \"page\" {\n"
                           "  Visible = false; Focusable = true; DefaultFocus = \"ok\";\n"
                           "  OnShow = >>probe.Shown; OnClose = >>probe.Closed;\n"
                           "  widget \"ok\" { Focusable = true; }\n"
                           "  dialogprobe \"probe\" {}\n"
                           "}\n";
  RegisterClassOf<DialogProbe>("DialogProbe");
  g_dialog_seen.clear();
  EXPECT_EQ(Run("--script=" + script.string()), 0);
  // The root is logged by its full path under the window server, and visibility is already "no"
  // when OnClose reaches the probe.
  EXPECT_EQ(g_dialog_seen, (std::vector<std::string>{
                               "shown: root core.srv.wnd.page, focus ok, visible yes",
                               "frame: root core.srv.wnd.page, focus ok, visible yes",
                               "closed: root core.srv.wnd.page, focus ok, visible no",
                           }))
      << ::testing::PrintToString(messages_);
}

}  // namespace

namespace {

TEST_F(StartupTest, AModelViewerRootIsHandedTheModelAndAnimationOptions) {
  TempFolder folder;
  const std::string script = folder.WriteFile("media/viewer.tjml",
                                              "modelviewer \"viewer\" {\n"
                                              "  animinstance \"PlayedAnim\" { ModelInstance = \"PlayedModel\"; }\n"
                                              "  modelinstance \"PlayedModel\" {}\n"
                                              "  quitter \"quit\" { Frames = 1; }\n"
                                              "}\n");
  RegisterClassOf<Quitter>("Quitter");
  const std::string model = (folder.Path() / "models" / "boat.tmdl").string();
  const std::string anim = (folder.Path() / "models" / "row.tanm").string();
  // Neither file exists, yet the run still ends with code 0 after the Quitter's single frame.
  EXPECT_EQ(Run("--script=" + script + " --model=" + model + " --anim=" + anim), 0);
  // Neither file is there: the model server names both (the model by the engine's form of its
  // path).
  std::string engine_model = model;
  // Only the model path is converted to backslashes; the animation is expected in the path's own
  // form.
  std::replace(engine_model.begin(), engine_model.end(), '/', '\\');
  EXPECT_TRUE(Logged("Could not load model <" + engine_model + ">: there is no such file"))
      << ::testing::PrintToString(messages_);
  EXPECT_TRUE(Logged("Could not load animation <" + anim + ">: there is no such file"))
      << ::testing::PrintToString(messages_);
}

}  // namespace
