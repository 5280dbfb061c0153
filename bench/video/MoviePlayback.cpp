// Plays one video file in real time on the movie device, as the panel does
// (Advance at every due tick), into a panel of the given size, with its sound
// on SDL's dummy output. Prints what the anchor script compares:
//   frames=N late=N first_picture_ms=X wall_s=X cpu_s=X cpu_ms_per_frame=X
// CPU time is the whole process's (our threads and libavcodec's).
//
// Usage: video-playback FILE WxH
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/Core/Clock.h"
#include "Platform/Video/MovieDevice.h"

namespace {

double CpuSeconds() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int Width = 0, Height = 0;
  if (argc != 3 || std::sscanf(argv[2], "%dx%d", &Width, &Height) != 2) {
    std::fprintf(stderr, "usage: %s FILE WxH\n", argv[0]);
    return 2;
  }
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  try {
    auto Device = platform::CreateRealtimeMovieDevice();
    const double CpuBefore = CpuSeconds();
    Device->Open(argv[1], Width, Height);
    const auto Start = std::chrono::steady_clock::now();
    Device->Play();
    int Frames = 0;
    double FirstPicture = -1;
    while (Device->State() == platform::MovieState::Playing) {
      if (Device->Advance()) {
        ++Frames;
        if (FirstPicture < 0)
          FirstPicture = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
      }
      const auto Due = Device->NextDueTick();
      const std::uint32_t Now = GetTickCount();
      const std::uint32_t Wait = Due ? *Due - Now : 10;
      std::this_thread::sleep_for(std::chrono::milliseconds(Wait > 100 ? 1 : Wait));
    }
    const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const double Cpu = CpuSeconds() - CpuBefore;
    Device->Close();
    std::printf("frames=%d first_picture_ms=%.1f wall_s=%.3f cpu_s=%.3f cpu_ms_per_frame=%.2f\n", Frames, FirstPicture,
                Wall, Cpu, Frames ? Cpu * 1000 / Frames : 0.0);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "video-playback: %s\n", Error.what());
    return 1;
  }
  return 0;
}
