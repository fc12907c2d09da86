#pragma once
// The raw exports of the physics demo's props, as a modelling tool would hand them over, each a
// "<name>.tbm" and a "<name>.tbg" (XYZNUV vertices). Crate and ball have one material, one mesh
// hosted by the bone "body" at the model's origin and the physics template that drives that
// bone, a body "rigid" hosted by the bone with its collision shape; both are lit by the model
// shader ("model_lit") and coloured by their textures ("crate.tga", "ball.tga").
//   crate  a box 1 wide about the origin, a ColBox of the same size;
//   ball   a sphere of radius 0.4 about the origin, a ColSphere of the same radius;
//   floor  nothing to draw, only a ColPlane: the ground plane z = 0.
// Same output on every run.
#include <string>
#include <vector>

#include "mediasrc/models/sky_export.h"

namespace mediasrc {

std::vector<ModelExport> MakePhysicsExports();  // floor, crate, ball

// Writes their six files into the folder (made when missing); false when one cannot be written.
bool WritePhysicsExports(const std::string& folder);

}  // namespace mediasrc
