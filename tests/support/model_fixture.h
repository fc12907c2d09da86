#pragma once
// Model tests' common ground: a registry with the core and the model classes, live signal and
// persist servers, loading and saving model and animation text in memory, and builders of
// the binary parts (the model's geometry record, a data tail, XYZNUV vertices). Objects
// loaded through Load are kept until the test ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "render/anim/anim_section.h"
#include "render/anim/model_anim.h"
#include "render/models/bone.h"
#include "render/models/material.h"
#include "render/models/mesh.h"
#include "render/models/model.h"
#include "render/render_module.h"
#include "support/registry_fixture.h"

class ModelTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterServerClasses();
    RegisterModelDataClasses();
    Keep(new JSignalServer);
    Keep(persist_ = new JPersistServer);
  }

  // A model or animation file's bytes, loaded as that kind; null when nothing loads.
  JObject* Load(const std::string& bytes, ObjectFileKind kind = ObjectFileKind::Model) {
    MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    return Keep(persist_->LoadFromStream(in, kind, nullptr, nullptr));
  }
  JModel* LoadModel(const std::string& bytes) { return ObjectCast<JModel>(Load(bytes)); }
  // The object saved as JML text with its data tail.
  std::string Save(JObject* object) {
    MemOutStream out;
    EXPECT_TRUE(persist_->Save(object, out, ObjectFileKind::Jml));
    out.Flush();
    return std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  }

  JPersistServer* persist_ = nullptr;
};

inline void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The model's record: u32 index byte count, the indices, u32 vertex byte count, the vertices.
inline std::string GeometryRecord(const std::vector<uint16_t>& indices, const std::vector<uint8_t>& vertices) {
  std::string out;
  PutU32(out, static_cast<uint32_t>(indices.size() * 2));
  for (uint16_t index : indices) {
    out += static_cast<char>(index & 0xff);
    out += static_cast<char>(index >> 8);
  }
  PutU32(out, static_cast<uint32_t>(vertices.size()));
  out.append(vertices.begin(), vertices.end());
  return out;
}

// Text followed by a data tail with one record for the named object.
inline std::string WithTail(const std::string& text, const std::string& name, const std::string& record) {
  std::string out = text;
  out += '\0';
  out += "RAWD";
  PutU32(out, static_cast<uint32_t>(name.size()));
  out += name;
  PutU32(out, static_cast<uint32_t>(record.size()));
  return out + record;
}

// n XYZNUV vertices (32 bytes) whose eight floats are 100 v + k, k = 0..7.
inline std::vector<uint8_t> XyzNuvVertices(int32_t n) {
  std::vector<uint8_t> out(static_cast<size_t>(n) * 32);
  for (int32_t v = 0; v < n; ++v) {
    for (int32_t k = 0; k < 8; ++k) {
      const float value = static_cast<float>(100 * v + k);
      std::memcpy(out.data() + v * 32 + k * 4, &value, 4);
    }
  }
  return out;
}

// A stored skinned vertex (VertexType XYZNUVW4): position, normal, texture coordinates, four
// weights (/ 255) and four skin bone indices, 255 ending them.
struct SkinVertex {
  float x, y, z;
  float nx = 0, ny = 0, nz = -1;
  float u = 0, v = 0;
  uint8_t weights[4] = {255, 0, 0, 0};
  uint8_t indices[4] = {0, 255, 255, 255};
};
static_assert(sizeof(SkinVertex) == 40);

template <class Vertex>
std::vector<uint8_t> VertexBytes(const std::vector<Vertex>& vertices) {
  std::vector<uint8_t> out(vertices.size() * sizeof(Vertex));
  if (!out.empty()) std::memcpy(out.data(), vertices.data(), out.size());
  return out;
}
