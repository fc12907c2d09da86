#pragma once
// A Lua server with its state, a signal server, a file server on a fresh media folder, and a
// small tree: "root" holding the script track "track" and the objects "a" and "b".
#include <gtest/gtest.h>

#include <string>

#include "core/files/file_server.h"
#include "core/signals/signal_server.h"
#include "scene/lua/lua_module.h"
#include "scene/lua/lua_server.h"
#include "scene/scene_module.h"
#include "scene/timeline/script_tracks.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"

class LuaTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterClassOf<JSignalServer>("JSignalServer");
    RegisterClassOf<JFileServer>("JFileServer");
    RegisterSceneModule();
    RegisterLuaModule();
    signals = Hold(new JSignalServer);
    files = Hold(new JFileServer);
    folder.WriteFile("media/empty.lua", "");
    ASSERT_TRUE(files->AddSearchPath(folder.Native("media").c_str()));
    lua = Hold(new JLuaServer);
    lua->Init();
    root = Hold(new JObject);
    root->SetName("root");
    track = new JScript;
    track->SetName("track");
    root->AddChild(track);
    for (const char* name : {"a", "b"}) {
      auto* object = new JObject;
      object->SetName(name);
      root->AddChild(object);
    }
  }
  void TearDown() override {
    root->Release();
    lua->Release();
    files->Release();
    signals->Release();
    RegistryTest::TearDown();
  }
  template <class C>
  static C* Hold(C* object) {
    object->AddRef();
    return object;
  }
  // Writes media/<name>.lua and loads it.
  int32_t Script(const std::string& name, const std::string& text) {
    folder.WriteFile("media/" + name + ".lua", text);
    Rescan();
    return lua->LoadScript(name.c_str());
  }
  // A new root makes the file server index every root again, so it sees new files.
  void Rescan() {
    const std::string rescan = "rescan" + std::to_string(++rescans);
    folder.WriteFile(rescan + "/none.txt");
    files->AddSearchPath(folder.Native(rescan).c_str());
  }
  // Runs a chunk with the track as context; the result text.
  std::string Run(const char* text, int32_t* answer = nullptr) {
    InlineString result;
    const int32_t got = lua->RunString(text, track, &result);
    if (answer) *answer = got;
    return result.c_str();
  }
  // The messages the log got that contain "LUA: " (the function's own lines).
  static std::vector<std::string> LuaLines(const LogCapture& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log.Messages()) lines.push_back(line);
    return lines;
  }

  TempFolder folder;
  int rescans = 0;
  JSignalServer* signals = nullptr;
  JFileServer* files = nullptr;
  JLuaServer* lua = nullptr;
  JObject* root = nullptr;
  JScript* track = nullptr;
};
