// The options file: the settings saved and read back by a fresh settings object apply to the
// sound server's groups in order; a mute read from the file is lifted at once through the
// property; a missing file changes nothing, an empty or lying one or one whose volumes are not
// from 0 to 1 is refused with one line, while a volume set beyond that is held at its end, so what is
// saved reads back; a failed write keeps the old file; a game without a title
// keeps its options in "My Games" itself. HOME points at a temporary folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/stream.h"
#include "game/game_fixture.h"
#include "game/quest/quest_game.h"
#include "game/save/options_file.h"
#include "game/save/slot_file.h"
#include "support/fake_sound.h"
#include "support/log_capture.h"
#include "support/no_file_handles.h"
#include "support/recording_signal.h"

namespace {

class OptionsFileTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game_ = Keep(new JQuestGame);
    game_->SetGameTitle("Test Quest");
  }
  std::string OptionsFile() const {
    return (home_.Path() / "Documents" / "My Games" / "Test Quest" / "options.ini").string();
  }
  static std::string Bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(path.c_str(), bytes);
    return {bytes.begin(), bytes.end()};
  }
  void WriteOptions(const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(OptionsFile()).parent_path());
    FileOutStream out(OptionsFile().c_str());
    out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  static std::string Composed(const OptionsRecord& options) {
    MemOutStream out;
    ComposeOptions(out, options);
    return {reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used())};
  }
  static std::string Values(const JQuestSettings& settings) {
    const OptionsRecord& o = settings.Options();
    return std::to_string(o.sound_volume) + " " + std::to_string(o.music_volume) + " " +
           std::to_string(o.play_sounds) + std::to_string(o.play_music) + " " + std::to_string(o.tier) + " " + o.text;
  }

  JQuestGame* game_ = nullptr;
};

TEST_F(OptionsFileTest, SavedOptionsComeBackInForceInOrder) {
  FakeSound sound;
  JQuestSettings saved;
  for (const auto& [member, value] : {std::pair{"SoundVolume", "0.25"}, {"MusicVolume", "0.5"}, {"PlaySounds", "false"},
                                      {"PlayMusic", "true"}, {"Tier", "2"}, {"Text", "Wanderer"}}) {
    ASSERT_TRUE(saved.SetMemberText(member, value)) << member;
  }
  EXPECT_EQ(sound.Calls(), (CallList{"SetGroupVolume 0 0.25", "SetGroupVolume 1 0.5", "SetGroupMute 0 1",
                                      "SetGroupMute 1 0"}))
      << "each setter reaches the sound server at once";
  ASSERT_TRUE(saved.Save());
  EXPECT_FALSE(std::filesystem::exists(OptionsFile() + ".tmp"));
  EXPECT_EQ(Bytes(OptionsFile()).size(), 18u + 8u);

  sound.calls.clear();
  JQuestSettings read;
  read.SetName("gamesettings");
  RecordingSignal signals;
  read.Init();
  EXPECT_EQ(Values(read), Values(saved));
  std::vector<std::string> expected;
  for (const char* signal : {"MusicVolume", "SoundVolume", "PlayMusic", "PlaySounds", "Tier", "Text"}) {
    expected.push_back(std::string("emit gamesettings ") + signal);
  }
  expected.push_back("resolve gamesettings");
  EXPECT_EQ(signals.calls, expected);
  EXPECT_EQ(sound.Calls(), (CallList{"SetGroupVolume 0 0.25", "SetGroupVolume 1 0.5", "SetGroupMute 0 1",
                                      "SetGroupMute 1 0"}));
}

TEST_F(OptionsFileTest, AMutedMusicIsLiftedThroughItsPropertyAtOnce) {
  OptionsRecord options;
  options.play_music = false;
  WriteOptions(Composed(options));
  FakeSound sound;
  JQuestSettings settings;
  ASSERT_TRUE(settings.Load());
  EXPECT_EQ(sound.Count("SetGroupMute 1 1"), 1);
  sound.calls.clear();
  ASSERT_TRUE(settings.SetMemberText("PlayMusic", "true"));
  EXPECT_EQ(sound.Calls(), CallList{"SetGroupMute 1 0"}) << "before the options are saved";
}

TEST_F(OptionsFileTest, MissingOrLyingFilesChangeNothing) {
  OptionsRecord options;
  options.sound_volume = 0.5f;
  options.text = "kept";
  const std::string good = Composed(options);
  std::string lying_length = good;
  lying_length[14] = 100;
  std::string negative_length = good;
  negative_length[17] = static_cast<char>(0x80);
  // Volumes the sound groups cannot take: a NaN would reach them and show as "nan".
  const auto with_volumes = [&](float sound_volume, float music_volume) {
    OptionsRecord odd = options;
    odd.sound_volume = sound_volume;
    odd.music_volume = music_volume;
    return Composed(odd);
  };
  const std::string nan_sound = with_volumes(std::nanf(""), 0.5f);
  const std::string loud_music = with_volumes(0.5f, 1.5f);
  const std::string negative_sound = with_volumes(-0.25f, 0.5f);
  const std::string endless_music = with_volumes(0.5f, INFINITY);
  struct Case {
    const char* name;
    const char* bytes;  // null: no file
    size_t size;
    bool logged;
  };
  const Case cases[] = {
      {"no file", nullptr, 0, false},
      {"an empty file", "", 0, true},
      {"a file cut inside the fields", good.data(), 10, true},
      {"a text cut short", good.data(), good.size() - 1, true},
      {"a text length past the end", lying_length.data(), lying_length.size(), true},
      {"a negative text length", negative_length.data(), negative_length.size(), true},
      {"a sound volume that is no number", nan_sound.data(), nan_sound.size(), true},
      {"a music volume above 1", loud_music.data(), loud_music.size(), true},
      {"a sound volume below 0", negative_sound.data(), negative_sound.size(), true},
      {"an endless music volume", endless_music.data(), endless_music.size(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(OptionsFile());
    if (c.bytes) WriteOptions(std::string(c.bytes, c.size));
    FakeSound sound;
    JQuestSettings settings;
    const std::string before = Values(settings);
    LogCapture log;
    EXPECT_EQ(settings.Load(), !c.logged);
    EXPECT_EQ(Values(settings), before);
    EXPECT_TRUE(sound.Calls().empty());
    ASSERT_EQ(log.Messages().size(), c.logged ? 1u : 0u) << ::testing::PrintToString(log.Messages());
    if (c.logged) {
      EXPECT_NE(log.Messages()[0].find("options.ini"), std::string::npos) << log.Messages()[0];
    }
    // Read again, by another settings object as the title screen does: the cause was said.
    JQuestSettings again;
    EXPECT_EQ(again.Load(), !c.logged);
    EXPECT_EQ(log.Messages().size(), c.logged ? 1u : 0u) << ::testing::PrintToString(log.Messages());
  }
}

// A volume beyond 0 to 1, set the ways a game sets one (a script's or the inspector's text, a
// slider connected in an object file), is held at the nearer end, reaches the sound groups so,
// and the options saved then read back whole at the next start with every other setting. One
// that is no number is refused in one line and the volume kept.
TEST_F(OptionsFileTest, AVolumeBeyondItsRangeIsHeldAtItsEndAndSavedOptionsReadBack) {
  UseMedia({{"options", R"(
widget "options"
{
    questsettings "gamesettings" { PlayMusic = false; Text = "Wanderer"; }
    slider "loudness" { Position = <>gamesettings.SoundVolume; }
}
)"}});
  ASSERT_NE(Load("options"), nullptr);
  auto* settings = AsQuestSettings(Find("gamesettings"));
  JObject* slider = Find("loudness");
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(slider, nullptr);
  const struct {
    const char* how;
    const char* member;
    const char* value;
    float sound, music;
    const char* heard;
  } cases[] = {
      {"a script's music above 1", "MusicVolume", "1.2", 1.0f, 1.0f, "SetGroupVolume 1 1"},
      {"a script's sound below 0", "SoundVolume", "-0.5", 0.0f, 1.0f, "SetGroupVolume 0 0"},
      {"a slider pushed past its end", nullptr, "1.5", 1.0f, 1.0f, "SetGroupVolume 0 1"},
      {"a volume within the range", "MusicVolume", "0.25", 1.0f, 0.25f, "SetGroupVolume 1 0.25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    FakeSound sound;
    if (c.member) {
      ASSERT_TRUE(settings->SetMemberText(c.member, c.value));
    } else {
      ASSERT_TRUE(slider->SetMemberText("Position", c.value));
      slider->Emit("Position");
    }
    EXPECT_EQ(sound.Calls(), CallList{c.heard});
    EXPECT_EQ(settings->GetSoundVolume(), c.sound);
    EXPECT_EQ(settings->GetMusicVolume(), c.music);
    ASSERT_TRUE(settings->Save());
    // The next start: a fresh settings object reads the file the first one wrote.
    LogCapture log;
    JQuestSettings next;
    ASSERT_TRUE(next.Load());
    EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
    EXPECT_EQ(Values(next), Values(*settings));
    EXPECT_FALSE(next.GetPlayMusic()) << "the other settings come back with it";
    EXPECT_STREQ(next.GetText(), "Wanderer");
  }
  FakeSound sound;
  LogCapture log;
  settings->SetSoundVolume(std::nanf(""));
  EXPECT_EQ(settings->GetSoundVolume(), 1.0f);
  EXPECT_TRUE(sound.Calls().empty());
  ASSERT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
  EXPECT_NE(log.Messages()[0].find("sound volume"), std::string::npos) << log.Messages()[0];
}

// A record read whole is taken with any detail tier, without a word; bytes after it are
// named once and left unread. The next save writes the record as it was taken, whole.
TEST_F(OptionsFileTest, AnyTierIsTakenAndBytesAfterTheRecordAreNamedOnceAndSavedRight) {
  OptionsRecord options;
  options.sound_volume = 0.5f;
  options.play_music = false;
  options.text = "kept";
  const auto with_tier = [&](int32_t tier) {
    OptionsRecord odd = options;
    odd.tier = tier;
    return Composed(odd);
  };
  const struct {
    const char* name;
    std::string bytes;
    const char* said;
    int32_t tier;
  } cases[] = {
      {"a fourth tier", with_tier(3), nullptr, 3},
      {"a negative tier", with_tier(-1), nullptr, -1},
      {"a tier far above the others", with_tier(99999), nullptr, 99999},
      {"bytes after the record", with_tier(2) + "xyz", "it holds 3 bytes after its record", 2},
      {"the lowest tier", with_tier(0), nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteOptions(c.bytes);
    LogCapture log;
    JQuestSettings settings;
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.GetTier(), c.tier);
    EXPECT_EQ(settings.GetSoundVolume(), 0.5f) << "the other settings are taken";
    EXPECT_FALSE(settings.GetPlayMusic());
    EXPECT_STREQ(settings.GetText(), "kept");
    ASSERT_EQ(log.Messages().size(), c.said ? 1u : 0u) << ::testing::PrintToString(log.Messages());
    if (c.said) {
      EXPECT_NE(log.Messages()[0].find(c.said), std::string::npos) << log.Messages()[0];
      EXPECT_NE(log.Messages()[0].find("options.ini"), std::string::npos) << log.Messages()[0];
    }
    JQuestSettings again;  // as the title screen reads it: said already
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(log.Messages().size(), c.said ? 1u : 0u);
    ASSERT_TRUE(settings.Save());
    OptionsRecord written = options;
    written.tier = c.tier;
    EXPECT_EQ(Bytes(OptionsFile()), Composed(written));
  }
}

// The setter takes any tier, as the file does: a game's Options may offer a fourth. It is kept
// through a save and read back by the next start without a word.
TEST_F(OptionsFileTest, AnyTierIsTakenBySetterAndKeptThroughTheFile) {
  LogCapture log;
  for (const char* text : {"3", "-1", "99999"}) {
    SCOPED_TRACE(text);
    JQuestSettings settings;
    EXPECT_TRUE(settings.SetMemberText("Tier", text));
    EXPECT_EQ(settings.GetTier(), std::stoi(text));
    ASSERT_TRUE(settings.Save());
    JQuestSettings reader;
    ASSERT_TRUE(reader.Load());
    EXPECT_EQ(reader.GetTier(), std::stoi(text));
  }
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
}

// An options path that is a folder is named once, and the settings are kept.
TEST_F(OptionsFileTest, AnOptionsPathThatIsAFolderIsNamedOnce) {
  std::filesystem::create_directories(OptionsFile());
  LogCapture log;
  for (int i = 0; i < 2; ++i) {
    JQuestSettings settings;
    settings.SetTier(2);
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.GetTier(), 2);
  }
  ASSERT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
  EXPECT_NE(log.Messages()[0].find("options.ini: it is a folder"), std::string::npos) << log.Messages()[0];
}

TEST_F(OptionsFileTest, ABadFileIsSaidAgainOnlyOnceChangedOrReadWellMeanwhile) {
  JQuestSettings settings;
  ASSERT_TRUE(settings.Save());
  const std::string good = Bytes(OptionsFile());
  const std::string cut = good.substr(0, 10), shorter = good.substr(0, 9);
  LogCapture log;
  for (const std::string& bytes : {cut, cut, shorter, shorter, good, cut}) {
    WriteOptions(bytes);
    JQuestSettings reader;
    reader.Load();
  }
  // Said three times: once, then counted (the log counts a line said again).
  const std::vector<std::string> lines = log.Messages();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1], lines[0] + " ... said 2 times more");
}

TEST_F(OptionsFileTest, AFailedWriteKeepsTheOldFile) {
  JQuestSettings settings;
  settings.SetText("old");
  ASSERT_TRUE(settings.Save());
  const std::string old = Bytes(OptionsFile());
  settings.SetText("new");
  LogCapture log;
  {
    const NoFileHandles none;  // the temporary file cannot be made
    EXPECT_FALSE(settings.Save());
  }
  EXPECT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(Bytes(OptionsFile()), old);
  ASSERT_TRUE(settings.Save());
  JQuestSettings read;
  read.Load();
  EXPECT_STREQ(read.GetText(), "new");
}

TEST_F(OptionsFileTest, AGameWithoutATitleKeepsItsOptionsInMyGamesAndABadTitleIsSaidOnce) {
  game_->SetGameTitle("");
  JQuestSettings settings;
  settings.SetText("untitled");
  LogCapture log;
  ASSERT_TRUE(settings.Save());
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
  const std::string file = (home_.Path() / "Documents" / "My Games" / "options.ini").string();
  ASSERT_TRUE(std::filesystem::exists(file));
  JQuestSettings read;
  ASSERT_TRUE(read.Load());
  EXPECT_STREQ(read.GetText(), "untitled");
  // A title that is no folder name is refused in one line that says so, and only that.
  game_->SetGameTitle("../elsewhere");
  log.Clear();
  EXPECT_FALSE(settings.Save());
  ASSERT_EQ(log.Messages().size(), 1u) << ::testing::PrintToString(log.Messages());
  EXPECT_NE(log.Messages()[0].find("not a folder name"), std::string::npos) << log.Messages()[0];
}

}  // namespace
