#include "tools/convert/model_converter.h"

#include <cstdio>

#include "core/base/option_list.h"
#include "core/files/file_path.h"
#include "core/interfaces/persist_interface.h"
#include "render/anim/model_anim.h"
#include "render/models/model.h"

namespace {

FilePath OptionPath(const OptionList& options, const char* name) {
  const char* value = options.Find(name);
  return FilePath(value ? value : "");
}

void ConvertModelFile(FilePath path) {
  path.SetExtension("tbm");
  JObject* tree = g_persist_interface->Load(path.Full(), nullptr);
  if (!tree) return;
  path.SetExtension("tbg");
  FileInStream geometry(path.Full());
  JModel* model = geometry.IsOk() ? ReadRawModel(tree, geometry) : nullptr;
  geometry.Close();
  path.SetExtension("tmdl");
  // The persist server composes the whole file before it creates it.
  if (model && g_persist_interface->SaveToFile(model, path.Full(), ObjectFileKind::Jml)) {
    std::fputs("Converted model.", stdout);
    std::fflush(stdout);
  }
  DestroyIfUnheld(tree);
}

void ConvertAnimFile(FilePath path) {
  FileInStream in(path.Full());
  JModelAnim* anim = in.IsOk() ? ReadRawAnim(path.Name(), in) : nullptr;
  in.Close();
  if (!anim) return;
  path.SetExtension("tanm");
  g_persist_interface->SaveToFile(anim, path.Full(), ObjectFileKind::Jml);
  anim->Release();
}

}  // namespace

JModel* ReadRawModel(JObject* tree, InStream& geometry) {
  auto* model = ObjectCast<JModel>(tree);
  if (!model || !model->ReadBinaryData(geometry)) return nullptr;
  return model;
}

JModelAnim* ReadRawAnim(const char* name, InStream& in) {
  auto* anim = new JModelAnim;
  anim->AddRef();
  anim->SetName(name);
  if (!anim->ReadBinaryData(in)) {
    anim->Release();
    return nullptr;
  }
  return anim;
}

int ConvertModel(const OptionList& options) {
  if (!g_persist_interface) return 0;
  const FilePath model = OptionPath(options, "model");
  if (*model.Full() && model.Exists()) ConvertModelFile(model);
  const FilePath anim = OptionPath(options, "anim");
  if (*anim.Full() && anim.Exists()) ConvertAnimFile(anim);
  return 0;
}
