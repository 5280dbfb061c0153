/*
 * Builds small test clips through platform::MovieWriter and gives tests a way to check what a
 * player shows. Each picture frame is filled with FrameColour of its index, or split with a white
 * right half. The sound is a 440 Hz sine in which each sample is written twice, interleaved as two
 * channels, and handed over in chunks that keep pace with the pictures. ColourDistance lets a test
 * compare a decoded pixel with the expected frame colour.
 */
#include "tests/Video/VideoTestMedia.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Platform/Video/MovieWriter.h"

namespace videotest {

TColor32 FrameColour(int Index) {
  // Each channel stays in 40..219, so a frame is never near black or white. For example, Index 0
  // gives 40 on all three channels, and Index 1 gives R 77, G 131, B 93.
  const std::uint32_t R = 40 + (Index * 37) % 180, G = 40 + (Index * 91) % 180, B = 40 + (Index * 53) % 180;
  return 0xFF000000u | R << 16 | G << 8 | B;
}

void MakeClip(const std::string& Path, const Clip& Options) {
  platform::MovieWriterOptions W;
  W.Width = Options.Width;
  W.Height = Options.Height;
  W.Fps = Options.Fps;
  W.VideoCodec = Options.VideoCodec;
  W.Preset = "ultrafast";
  W.Threads = 1;
  W.AudioCodec = Options.AudioCodec;
  W.AudioBitRate = 96000;
  W.Rotation = Options.Rotation;
  // For libx264 the bit rate is left at whatever MovieWriterOptions holds by default.
  if (Options.VideoCodec != "libx264") W.BitRate = 800000;
  platform::MovieWriter Writer(Path, W);
  std::vector<TColor32> Pixels(static_cast<std::size_t>(Options.Width) * static_cast<std::size_t>(Options.Height));
  const double SoundSeconds =
      Options.SoundSeconds >= 0 ? Options.SoundSeconds : static_cast<double>(Options.Frames) / Options.Fps;
  const std::int64_t SoundFrames = static_cast<std::int64_t>(SoundSeconds * W.AudioRate);
  std::int64_t SoundDone = 0;
  std::vector<float> Sound;
  // Writing goes on past the last picture while sound remains. For example, 50 frames at 25 fps
  // with SoundSeconds 3 gives ceil(75) = 75 passes, and the last 25 write sound only.
  const int Total = std::max<int>(Options.Frames, static_cast<int>(std::ceil(SoundSeconds * Options.Fps)));
  for (int N = 0; N < Total; ++N) {
    if (N < Options.Frames) {
      for (std::int32_t Y = 0; Y < Options.Height; ++Y)
        for (std::int32_t X = 0; X < Options.Width; ++X)
          Pixels[static_cast<std::size_t>(Y) * Options.Width + X] =
              Options.HalfWhite && X >= Options.Width / 2 ? 0xFFFFFFFFu : FrameColour(N);
      Writer.WritePicture(Pixels.data(), Options.Width);
    }
    if (!W.AudioCodec.empty()) {
      // Sound is written up to the end of picture N, which is (N+1)*AudioRate/Fps sound frames,
      // capped at SoundFrames so a shorter SoundSeconds stops the tone early.
      const std::int64_t Until = std::min<std::int64_t>(SoundFrames, (N + 1) * W.AudioRate / Options.Fps);
      Sound.clear();
      for (std::int64_t I = SoundDone; I < Until; ++I) {
        const float V = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(I) / W.AudioRate));
        Sound.push_back(V);
        Sound.push_back(V);
      }
      Writer.WriteSound(Sound.data(), Until - SoundDone);
      SoundDone = Until;
    }
  }
  Writer.Finish();
}

// Only the low three bytes are compared, so alpha never counts.
int ColourDistance(TColor32 A, TColor32 B) {
  int D = 0;
  for (int Shift : {0, 8, 16})
    D = std::max(D, std::abs(static_cast<int>((A >> Shift) & 0xFF) - static_cast<int>((B >> Shift) & 0xFF)));
  return D;
}

}  // namespace videotest
