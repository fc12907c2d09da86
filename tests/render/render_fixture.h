#pragma once
// A render server on a real device in an offscreen window, with the object core beneath it:
// the signal, persist and file servers, the render module's classes and a media folder that
// tests write object files into ("Write"). Pixels are read back from the back buffer (rows
// counted from the top).
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_server.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "platform/window/messages.h"
#include "render/render_module.h"
#include "render/server/render_server.h"
#include "render/test_window.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"

class MediaRenderTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    ASSERT_TRUE(LoadGlDriver()) << SDL_GetError();
    RegisterServerClasses();
    RegisterClassOf<JFileServer>("JFileServer");
    RegisterRenderClasses();
    platform::DiscardMessages();
    Keep(signal_ = new JSignalServer);
    Keep(persist_ = new JPersistServer);
    Keep(files_ = new JFileServer);
    folder_.WriteFile("media/.keep");
    WriteMedia();
    ASSERT_TRUE(files_->AddSearchPath(folder_.Native("media").c_str()));
    windows_ = std::make_unique<TestWindow>();
    server_ = std::make_unique<JRenderServer>();
    ASSERT_TRUE(server_->CreateDevice());
  }
  void TearDown() override {
    platform::DiscardMessages();
    server_.reset();
    windows_.reset();
    RegistryTest::TearDown();
  }

  // The files there before the file server indexes the folder (it does so once, in SetUp);
  // files written later are found only where they replace one written here.
  virtual void WriteMedia() {}
  // An object file "media/<name>.tjml".
  void Write(const std::string& name, const std::string& text) {
    folder_.WriteFile("media/" + name + ".tjml", text);
  }
  platform::GpuDevice& Device() { return *server_->Device(); }
  uint32_t ReadPixel(int x, int y) { return ReadBackPixel(x, y); }

  TempFolder folder_;
  JSignalServer* signal_ = nullptr;
  JPersistServer* persist_ = nullptr;
  JFileServer* files_ = nullptr;
  std::unique_ptr<TestWindow> windows_;
  std::unique_ptr<JRenderServer> server_;
};
