// Plays arbitrary bytes as a video file on the virtual movie device: open,
// play to the end (or 20 s of virtual time), with a pause, a resume and a
// restart on the way. libav's own parsers are fuzzed upstream; this target
// covers our wrapper: stream choice, timing, conversion, rotation, the end
// and watchdog rules.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Platform/Core/Clock.h"
#include "Platform/Sound/SoundDevice.h"
#include "Platform/Video/LibavVideo.h"
#include "Platform/Video/MediaSource.h"
#include "Platform/Video/MovieDevice.h"

namespace {
std::string Path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Small pictures keep runs short and far from the fuzzer's memory limit.
  platform::video::SetPicturePixelLimit(std::int64_t{1} << 20);
  platform::UseVideoImplementation(platform::video::LibavImplementation());
  Path = "/tmp/lmo-fuzz-video-" + std::to_string(::getpid()) + ".bin";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  // The first byte chooses the panel size, quarter turns and the restart.
  const std::uint8_t Control = Data[0];
  if (FILE* F = std::fopen(Path.c_str(), "wb")) {
    std::fwrite(Data + 1, 1, Size - 1, F);
    std::fclose(F);
  } else {
    return 0;
  }
  platform::VirtualClock Clock;
  platform::ScopedClock Use(Clock);
  auto Device = platform::CreateVirtualMovieDevice();
  try {
    Device->Open(Path, 8 + (Control & 15) * 4, 6 + (Control >> 4) * 3);
  } catch (const platform::MediaError&) {
    return 0;
  }
  Device->Play();
  for (int Step = 0; Step < 2000 && Clock.Elapsed() < 20000; ++Step) {
    if (Device->Advance()) {
      const platform::MovieFrame* F = Device->Picture();
      if (!F || F->Width <= 0 || F->Height <= 0) __builtin_trap();
      volatile std::uint32_t Sink = F->Bits[0] ^ F->Bits[F->Height * F->Stride - 1];
      (void)Sink;
    }
    const platform::MovieState State = Device->State();
    if (State == platform::MovieState::Ended || State == platform::MovieState::Failed) break;
    if (Step == 3) {
      Device->Pause();
      Device->Play();
    }
    if (Step == 6 && (Control & 1)) {
      Device->Stop();
      Device->Play();
    }
    const auto Due = Device->NextDueTick();
    const std::uint32_t Now = Clock.TickCount();
    Clock.Advance(Due && *Due > Now ? *Due - Now : 1);
  }
  Device->Close();
  return 0;
}
