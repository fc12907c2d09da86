// The program on its bundled media with one file damaged, as a broken install has it: the
// title screen runs its hundred frames and ends as asked, and the damaged file is named in
// one line that says what is wrong with it, which does not come again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

int g_frames_drawn = 0;

// Placed in the title screen: ends the frame loop after its frames.
class FrameLimit : public JObject {
  ENGINE_CLASS(FrameLimit)
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindInt(info, "Frames", &FrameLimit::frames_left_);
  }
  void PreRender() override {
    ++g_frames_drawn;
    if (--frames_left_ == 0 && g_window_interface) g_window_interface->Exit();
  }

 private:
  int32_t frames_left_ = 1;
};

enum class Damage { Truncated, Zeroed, Random, LongText };

constexpr const char* kTitleStart = "dialog \"title\"\n{\n";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void DamageFile(const fs::path& path, Damage damage) {
  std::string bytes = ReadFile(path);
  switch (damage) {
    case Damage::Truncated: bytes.resize(bytes.size() / 2); break;
    case Damage::Zeroed: std::fill(bytes.begin(), bytes.end(), '\0'); break;
    case Damage::Random: {
      std::mt19937 random(35);
      for (char& c : bytes) c = static_cast<char>(random() & 0xff);
      break;
    }
    case Damage::LongText: {  // a label of 20 MB at the start of the title screen
      const size_t at = bytes.find(kTitleStart);
      ASSERT_NE(at, std::string::npos) << path;
      bytes.insert(at + std::string(kTitleStart).size(),
                   "    label \"long\" { Text = \"" + std::string(20 << 20, 'w') + "\"; }\n");
      break;
    }
  }
  WriteFile(path, bytes);
}

// Replaces the first `from` in the file with `to`.
void Edit(const fs::path& path, const std::string& from, const std::string& to) {
  std::string text = ReadFile(path);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << path;
  WriteFile(path, text.replace(at, from.size(), to));
}

class DamagedMediaTest : public RegistryTest {};

TEST_F(DamagedMediaTest, EachDamagedFileIsNamedOnceWithWhyAndTheProgramRunsOn) {
  RegisterClassOf<FrameLimit>("FrameLimit");
  constexpr int kFrames = 101;
  const struct Row {
    const char* file;  // below media/
    Damage damage;
    const char* reason;  // in the line that names the file
  } rows[] = {
      {"models/figure.tmdl", Damage::Zeroed, "no object could be built from it"},
      {"models/figure_walk.tanm", Damage::Random, "Error in script - parse error"},
      {"font_system.tspr", Damage::Truncated, "pixel data past the end"},
      {"button.tspr", Damage::Zeroed, "holds no frames"},
      {"figure_skin.tga", Damage::Zeroed, "it is no BMP, TGA, PNG, JPEG or DDS image the engine reads"},
      {"clouds.tga", Damage::Truncated, "it is no BMP, TGA, PNG, JPEG or DDS image the engine reads"},
      {"model_lit.tjml", Damage::Truncated, "Error in script - parse error"},
      {"sounds/title_music.ogg", Damage::Zeroed, "is not vorbis file"},
      {"title_walk.lua", Damage::Zeroed, "holds a zero byte on line 1"},
      {"qorbex.tjml", Damage::LongText, "qorbex.tjml(17): Too long JML input buffer."},
  };
  for (const Row& row : rows) {
    TempFolder folder;
    const fs::path media = folder.Path() / "media";
    fs::copy(ENGINE_MEDIA_DIR, media, fs::copy_options::recursive);
    DamageFile(media / row.file, row.damage);
    Edit(media / "qorbex.tjml", kTitleStart,
         std::string(kTitleStart) + "    framelimit \"limit\" { Frames = " + std::to_string(kFrames) + "; }\n");
    // A small window and no pacing to speak of: the frames are what the test is about.
    Edit(media / "rootwindow.tjml", "DisplayWidth = 800;", "DisplayWidth = 320;");
    Edit(media / "rootwindow.tjml", "DisplayHeight = 600;", "DisplayHeight = 240;");
    Edit(media / "rootwindow.tjml", "FPSCap = 50;", "FPSCap = 1000;");

    g_frames_drawn = 0;
    LogCapture log;
    EXPECT_EQ(RunEngine(("--media=" + media.string()).c_str()), 0) << row.file;
    EXPECT_EQ(g_frames_drawn, kFrames) << row.file;
    const std::string name = fs::path(row.file).filename().string();
    std::vector<std::string> naming;
    for (const std::string& line : log.Messages()) {
      if (line.find(name) != std::string::npos) naming.push_back(line);
    }
    ASSERT_EQ(naming.size(), 1u) << row.file << ": " << ::testing::PrintToString(naming);
    EXPECT_NE(naming[0].find(row.reason), std::string::npos) << naming[0];
  }
}

}  // namespace
