#pragma once
// The raw exports of the default sky models and of the ground under them, as a modelling tool
// would hand them over: for each a "<name>.tbm" (the model's object tree as JML) and a
// "<name>.tbg" (its index and vertex blobs), one material and one mesh. The sky models'
// vertices are XYZDUV (position, ARGB colour, texture coordinates), the ground's XYZNUV (a
// normal instead of the colour). The engine's converter turns them into the media
// (mediasrc/CMakeLists.txt, target model_media). In the Z-up world:
//   skydome   a hemisphere of radius 4000 about the origin with a skirt to 30 degrees below
//             the horizon, its vertex colours going from a pale horizon to a deep blue zenith;
//   skyplane  a square 16000 wide at height 1500 facing down, its clouds texture ("clouds.tga")
//             tiled eight times, fading out towards its rim;
//   sun       a square 80 wide in the x-y plane about the origin (its face along z), white,
//             showing the disc of "sun.tga";
//   ground    a square 60 wide at z = 0 about the origin facing up, lit by the model shader
//             ("model_lit"), its grass texture ("ground.tga") tiled every 4 units.
// Same output on every run.
#include <cstdint>
#include <string>
#include <vector>

namespace mediasrc {

struct ModelExport {
  std::string name;
  std::string tbm;
  std::vector<uint8_t> tbg;
};

inline constexpr uint32_t kSkyHorizonColor = 0xFFC8DEF0;  // ARGB at and below the horizon
inline constexpr uint32_t kSkyZenithColor = 0xFF2860B0;   // ARGB at the top of the dome

std::vector<ModelExport> MakeSkyExports();  // skydome, skyplane, sun
ModelExport MakeGroundExport();

// Writes the eight files of the sky models and the ground into the folder (made when missing);
// false when one cannot be written.
bool WriteSkyExports(const std::string& folder);

}  // namespace mediasrc
