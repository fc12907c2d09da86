#pragma once
// The raw export of the demo figure, as a modelling tool would hand it over: "figure.tbm"
// (the model's object tree as JML), "figure.tbg" (its index and vertex blobs: u32 byte count
// and 16-bit indices, u32 byte count and XYZNUV vertices) and two raw animations, each a
// "TVAN" chunk of version 1 naming the model "figure": "figure_walk.raw" (one second, legs
// and arms swinging) and "figure_idle.raw" (two seconds, breathing and looking about). The
// engine's converter turns them into the media (mediasrc/CMakeLists.txt, target model_media).
// "host.tbm" is the same figure as the model "host" in other clothes ("host_cloth.tga"), the
// demo game's host, told apart from the player's figure at a glance; "host.tbg" holds the
// same geometry, and the figure's animations pose it.
//
// The figure is a jointed doll in a Z-up world facing +x: hips, a spine carrying the head and
// both arms, two legs; one box mesh hosted by each bone but the hips, in two materials. Its
// tracks carry no scale keys, so the bones keep their own scale. Same output on every run.
#include <cstdint>
#include <string>
#include <vector>

namespace mediasrc {

struct FigureExport {
  std::string tbm;
  std::string host_tbm;  // the host: the same figure, another cloth
  std::vector<uint8_t> tbg;
  std::vector<uint8_t> walk;
  std::vector<uint8_t> idle;
};

FigureExport MakeFigureExport();

// Writes the four files into the folder (made when missing); false when one cannot be written.
bool WriteFigureExport(const std::string& folder);

}  // namespace mediasrc
