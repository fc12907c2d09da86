#include "app/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"

namespace {

class StartupTest : public RegistryTest {
 protected:
  // Runs the program on a command line and keeps what it logged.
  int Run(const std::string& command_line) {
    LogCapture capture;
    const int code = RunEngine(command_line.c_str());
    messages_ = capture.Messages();
    return code;
  }
  bool Logged(const std::string& text) const {
    for (const auto& message : messages_) {
      if (message == text) return true;
    }
    return false;
  }
  std::vector<std::string> messages_;
};

TEST_F(StartupTest, ServersAreCreatedInOrderAndMissingOnesLogged) {
  TempFolder media;
  EXPECT_EQ(Run("--media=" + media.Path().string()), 1);  // no boot file there
  EXPECT_TRUE(Logged("Servers: signal, file, anim, string, wnd")) << ::testing::PrintToString(messages_);
  for (const char* missing : {"renderserver", "drawserver", "soundserver", "videoserver"}) {
    EXPECT_TRUE(Logged(std::string("Could not create server: ") + missing + ".")) << missing;
  }
}

TEST_F(StartupTest, MediaOptionAddsASearchPathOnlyWithAValue) {
  TempFolder media;
  Run("--media=" + media.Path().string());
  int with_value = 0;
  for (const auto& message : messages_) with_value += message.rfind("Media search path: ", 0) == 0;
  Run("--media");
  int without_value = 0;
  for (const auto& message : messages_) without_value += message.rfind("Media search path: ", 0) == 0;
  EXPECT_EQ(with_value, without_value + 1);
}

TEST_F(StartupTest, ConvertIsRefusedWhileTheConverterIsMissing) {
  EXPECT_EQ(Run("--convert --model=ship.tbm"), 1);
  EXPECT_FALSE(Logged("Servers: signal, file, anim, string, wnd"));  // ends before the servers
}

}  // namespace
