// Writes the raw export files of the demo figure, of the sky models and the ground, and of the physics
// demo's crate and ball into a folder, for the converter.
//   make_models <folder>
#include <cstdio>

#include "mediasrc/models/figure_export.h"
#include "mediasrc/models/physics_export.h"
#include "mediasrc/models/sky_export.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_models <folder>\n");
    return 2;
  }
  if (!mediasrc::WriteFigureExport(argv[1]) || !mediasrc::WriteSkyExports(argv[1]) ||
      !mediasrc::WritePhysicsExports(argv[1])) {
    std::fprintf(stderr, "make_models: could not write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
