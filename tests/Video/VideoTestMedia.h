#pragma once
// Small video files made for the tests with our own writer: frame n is one
// flat colour (FrameColour(n)), so a test can tell which frame is shown;
// the sound is a quiet sine tone.
#include <cstdint>
#include <string>

#include "Platform/Core/Types.h"
#include "tests/Support/TempFolder.h"

namespace videotest {

struct Clip {
  std::int32_t Width = 160;
  std::int32_t Height = 120;
  int Fps = 25;
  int Frames = 50;
  std::string VideoCodec = "libx264";
  std::string AudioCodec = "aac";  // empty: no sound
  double SoundSeconds = -1;        // -1: as long as the pictures
  int Rotation = 0;
  // A left half in FrameColour(n) and a right half in white instead of a
  // flat picture, to see a turned picture.
  bool HalfWhite = false;
};

TColor32 FrameColour(int Index);
// Writes the clip to Path (the container follows the extension).
void MakeClip(const std::string& Path, const Clip& Options);
// Channel-wise distance of two pixels (largest of R, G, B).
int ColourDistance(TColor32 A, TColor32 B);

}  // namespace videotest
