#include "tools/convert/model_converter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/base/log.h"
#include "core/base/option_list.h"
#include "core/files/file_path.h"
#include "core/interfaces/persist_interface.h"
#include "platform/files/files.h"
#include "render/anim/model_anim.h"
#include "render/models/model.h"

namespace {

FilePath OptionPath(const OptionList& options, const char* name) {
  const char* value = options.Find(name);
  return FilePath(value ? value : "");
}

// A path as the user wrote it.
std::string Shown(const FilePath& path) { return platform::NativePath(path.Full()); }

// Names a failed step in one line, unless a reader has named it already: since is where the log
// stood when the step began (the readers of the inputs and the writer of the output say
// what they refused, and that line is the one the user needs).
void Refuse(const LogMark& since, const FilePath& input, const char* why) {
  if (Log::Instance().SaidSince(since)) return;
  LogError("Could not convert <%s>: %s; nothing was written", Shown(input).c_str(), why);
}

// True when the model became "<name>.tmdl".
bool ConvertModelFile(FilePath path) {
  const FilePath given = path;
  path.SetExtension("tbm");
  LogMark since = Log::Instance().Now();
  JObject* tree = g_persist_interface->Load(path.Full(), nullptr);
  if (!tree) {
    Refuse(since, given, "its object file does not load");
    return false;
  }
  bool written = false;
  if (!g_persist_interface->LoadedWhole(tree)) {
    Refuse(since, given, "its object file did not load to its end");
  } else if (!ObjectCast<JModel>(tree)) {
    LogError("Could not convert <%s>: its object file holds a %s, not a model; nothing was written",
             Shown(given).c_str(), tree->GetClassName());
  } else {
    path.SetExtension("tbg");
    FileInStream geometry(path.Full());
    if (!geometry.IsOk()) {
      LogError("Could not convert <%s>: its geometry file <%s> cannot be opened; nothing was written",
               Shown(given).c_str(), Shown(path).c_str());
    } else {
      since = Log::Instance().Now();
      JModel* model = ReadRawModel(tree, geometry);
      geometry.Close();
      path.SetExtension("tmdl");
      if (!model) {
        Refuse(since, given, "its geometry is refused");
      } else if (since = Log::Instance().Now();
                 !g_persist_interface->SaveToFile(model, path.Full(), ObjectFileKind::Jml)) {
        // The persist server composes the whole file before it creates it.
        Refuse(since, given, "the model file cannot be written");
      } else {
        std::fputs("Converted model.\n", stdout);
        std::fflush(stdout);
        written = true;
      }
    }
  }
  DestroyIfUnheld(tree);
  return written;
}

// True when the animation became "<name>.tanm".
bool ConvertAnimFile(FilePath path) {
  const FilePath given = path;
  FileInStream in(path.Full());
  if (!in.IsOk()) {
    LogError("Could not convert <%s>: the animation file cannot be opened; nothing was written", Shown(given).c_str());
    return false;
  }
  LogMark since = Log::Instance().Now();
  JModelAnim* anim = ReadRawAnim(path.Name(), in);
  in.Close();
  if (!anim) {
    Refuse(since, given, "its animation is refused");
    return false;
  }
  path.SetExtension("tanm");
  since = Log::Instance().Now();
  const bool written = g_persist_interface->SaveToFile(anim, path.Full(), ObjectFileKind::Jml);
  if (!written) Refuse(since, given, "the animation file cannot be written");
  anim->Release();
  return written;
}

// Converts what the option names when it names an existing file; false (with one line) when
// it names none or the conversion fails.
bool ConvertOption(const OptionList& options, const char* name, bool (*convert)(FilePath)) {
  const FilePath path = OptionPath(options, name);
  if (!path.Exists()) {
    LogError("Could not convert <%s>: there is no such file (--%s)", Shown(path).c_str(), name);
    return false;
  }
  return convert(path);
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
  bool ok = anim->ReadBinaryData(in);
  if (ok && !(std::isfinite(anim->GetDuration()) && anim->GetDuration() > 0.0f)) {
    LogError("Animation file %s lasts %g seconds, no real duration.", name, static_cast<double>(anim->GetDuration()));
    ok = false;
  } else if (ok && in.Remaining() > 0) {
    LogError("Animation file %s holds %d bytes after the animation.", name, static_cast<int>(in.Remaining()));
    ok = false;
  }
  if (!ok) {
    anim->Release();
    return nullptr;
  }
  return anim;
}

int ConvertModel(const OptionList& options) {
  if (!g_persist_interface) return 1;
  const char* model = options.Find("model");
  const char* anim = options.Find("anim");
  const bool has_model = model && *model;
  const bool has_anim = anim && *anim;
  if (!has_model && !has_anim) {
    LogError("Nothing to convert: --convert wants --model=<file>.tbm, --anim=<raw animation file> or both");
    return 1;
  }
  bool failed = false;
  if (has_model && !ConvertOption(options, "model", ConvertModelFile)) failed = true;
  if (has_anim && !ConvertOption(options, "anim", ConvertAnimFile)) failed = true;
  return failed ? 1 : 0;
}
