#pragma once
// A model server and a draw server on a real render device (see render_fixture.h), with the
// bundled media on the search path; models are given from the bytes of a model file.
#include <memory>
#include <string>

#include "core/files/stream.h"
#include "render/draw/draw_server.h"
#include "render/modelserver/model_server.h"
#include "render/render_fixture.h"

class ModelServerRenderTest : public MediaRenderTest {
 protected:
  void SetUp() override {
    MediaRenderTest::SetUp();
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    RegisterModelClasses();
    Keep(models_ = new JModelServer);
    models_->Init();
    draw_ = std::make_unique<JDrawServer>();
    draw_->Init();
  }
  void TearDown() override {
    draw_.reset();
    MediaRenderTest::TearDown();
  }

  // The handle of the model in a model file's bytes, given to the server under that name.
  int32_t GiveModel(const std::string& name, const std::string& bytes) {
    MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    auto* model = ObjectCast<JModel>(persist_->LoadFromStream(in, ObjectFileKind::Model, nullptr, nullptr));
    if (!model) return -1;
    model->InitTree();
    return models_->LoadModel(name.c_str(), model);
  }

  JModelServer* models_ = nullptr;
  std::unique_ptr<JDrawServer> draw_;
};
