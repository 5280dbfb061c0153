#include "Platform/Sound/MixerOutput.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <mutex>
#include <set>
#include <system_error>
#include <filesystem>

#include "Platform/Core/ByteReader.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/FileAccess.h"
#include "Platform/Sound/SoundDevice.h"

namespace platform::mixer::output {
namespace {

bool AudioUp = false;  // SDL's audio subsystem initialised by us
std::mutex PostMixLock;
PostMixSource* PostMix = nullptr;
OutputFormat Opened;

void PostMixTrampoline(void*, Uint8* Stream, int Bytes) {
  std::lock_guard<std::mutex> Hold(PostMixLock);
  if (PostMix && Opened.Channels > 0)
    PostMix->Mix(reinterpret_cast<std::int16_t*>(Stream), Bytes / (2 * Opened.Channels));
}
bool MixerOpen = false;
SDL_AudioDeviceID DeviceId = 0;  // the output the mixer opened, 0 unknown

// General MIDI sound fonts and timidity configurations from Debian packages,
// best first.
constexpr const char* SoundFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                      "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
                                      "/usr/share/sounds/sf3/MuseScore_General.sf3"};
constexpr const char* TimidityConfigs[] = {"/etc/timidity/timidity.cfg", "/etc/timidity.cfg",
                                           "/etc/timidity/timgm6mb.cfg", "/etc/timidity/fluidr3_gm.cfg"};

bool IsFile(const char* Path) {
  std::error_code Error;
  return std::filesystem::is_regular_file(Path, Error);
}

void ChooseMidiSoundFont() {
  // An explicit choice in the environment is the mixer's own business.
  if (!SDL_getenv("SDL_SOUNDFONTS")) {
    for (const char* Font : SoundFonts) {
      if (IsFile(Font)) {
        Mix_SetSoundFonts(Font);
        break;
      }
    }
  }
  if (!SDL_getenv("TIMIDITY_CFG")) {
    for (const char* Config : TimidityConfigs) {
      if (IsFile(Config)) {
        Mix_SetTimidityCfg(Config);
        break;
      }
    }
  }
}

std::set<SDL_AudioDeviceID> RunningOutputs() {
  // SDL numbers opened outputs from 2 upwards; 1 is the legacy device.
  std::set<SDL_AudioDeviceID> Running;
  for (SDL_AudioDeviceID Id = 1; Id < 64; ++Id)
    if (SDL_GetAudioDeviceStatus(Id) != SDL_AUDIO_STOPPED) Running.insert(Id);
  return Running;
}

void CloseAll() {
  if (MixerOpen) {
    Mix_HaltMusic();
    Mix_CloseAudio();
    MixerOpen = false;
  }
  DeviceId = 0;
  if (AudioUp) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioUp = false;
  }
}

std::string SdlError(const char* What) { return std::string(What) + ": " + SDL_GetError(); }

// The last failed attempt to open the output (program clock), its message,
// and how many attempts there were.
constexpr std::uint32_t RetryMilliseconds = 1000;
std::optional<std::uint32_t> LastFailure;
std::string FailureText;
int Attempts = 0;

extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The ALSA library writes its own complaints to stderr (no sound card, no
// such device) while SDL probes for an output; SDL reports the failure that
// counts. The library is the one SDL loads, found at run time.
void QuietAudioLibraryErrors() {
  static const bool Done = [] {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* Library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!Library) return true;
    using SetHandler = int (*)(Handler);
    if (auto Set = reinterpret_cast<SetHandler>(dlsym(Library, "snd_lib_error_set_handler"))) Set(IgnoreAlsaError);
    return true;  // the library stays loaded: the handler lives in it
  }();
  (void)Done;
}

}  // namespace

bool OutputLost() {
  if (!MixerOpen) return false;
  if (DeviceId != 0) return SDL_GetAudioDeviceStatus(DeviceId) == SDL_AUDIO_STOPPED;
  // The mixer's output could not be told apart when it was opened: it is
  // lost when no output runs any more.
  return RunningOutputs().empty();
}

int OutputAttempts() { return Attempts; }

void SetPostMixSource(PostMixSource* Source) {
  std::lock_guard<std::mutex> Hold(PostMixLock);
  PostMix = Source;
}

OutputFormat OpenedFormat() {
  if (!MixerOpen) throw MediaError("Keine Audioausgabe");
  std::lock_guard<std::mutex> Hold(PostMixLock);
  return Opened;
}

void EnsureOpen(bool ForDecoding) {
  if (!ForDecoding && AudioOutputMuted()) throw MediaError("Ton abgeschaltet");
  if (MixerOpen && !OutputLost()) return;
  // Without an output, every sound would set the audio system up again (a
  // noticeable pause each time): after a failed attempt the show stays
  // silent, and the output is looked for again at most once a second.
  const std::uint32_t Now = GetTickCount();
  if (!ForDecoding && LastFailure && static_cast<std::uint32_t>(Now - *LastFailure) < RetryMilliseconds)
    throw MediaError(FailureText);
  // A lost output is given up completely, so that SDL looks for outputs
  // afresh (a restarted audio server, a device plugged in again).
  CloseAll();
  if (!ForDecoding) ++Attempts;
  auto Failed = [&](const char* What) {
    FailureText = SdlError(What);
    CloseAll();
    if (!ForDecoding) LastFailure = Now;
    return MediaError(FailureText);
  };
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    QuietAudioLibraryErrors();
    // Decoding never needs a real output: the silent driver is taken even
    // when the environment names another one.
    if (ForDecoding) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const int Result = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (ForDecoding) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (Result != 0) throw Failed("Keine Audioausgabe");
    AudioUp = true;
  }
  ChooseMidiSoundFont();
  Mix_Init(MIX_INIT_FLAC | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_MID);
  const std::set<SDL_AudioDeviceID> Before = RunningOutputs();
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) throw Failed("Keine Audioausgabe");
  LastFailure.reset();
  MixerOpen = true;
  int Rate = 0, Channels = 0;
  Uint16 Format = 0;
  Mix_QuerySpec(&Rate, &Format, &Channels);
  {
    std::lock_guard<std::mutex> Hold(PostMixLock);
    Opened = OutputFormat{Rate > 0 ? Rate : 44100, Channels > 0 ? Channels : 2, 2048};
  }
  Mix_SetPostMix(PostMixTrampoline, nullptr);
  for (SDL_AudioDeviceID Id : RunningOutputs())
    if (!Before.count(Id)) DeviceId = Id;
}

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  if (!In) throw MediaError("Datei kann nicht gelesen werden");
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

bool IsRiffMidi(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  char Head[12] = {};
  if (!In.read(Head, sizeof Head)) return false;
  return std::memcmp(Head, "RIFF", 4) == 0 && std::memcmp(Head + 8, "RMID", 4) == 0;
}

// The standard MIDI data inside a RIFF/RMID file: its "data" chunk.
std::vector<std::uint8_t> UnwrapRiffMidi(const std::string& FileName) {
  std::vector<std::uint8_t> File = ReadFile(FileName);
  const ByteReader R(File);
  std::size_t At = 12;
  while (At + 8 <= File.size()) {
    const std::uint32_t Size = R.U32(At + 4);
    const std::size_t Body = At + 8;
    if (Size > File.size() - Body) break;
    if (std::memcmp(&File[At], "data", 4) == 0)
      return std::vector<std::uint8_t>(File.begin() + static_cast<std::ptrdiff_t>(Body),
                                       File.begin() + static_cast<std::ptrdiff_t>(Body + Size));
    At = Body + Size + (Size & 1);
  }
  throw MediaError("RIFF-MIDI-Datei ohne Daten");
}

}  // namespace

LoadedMusic LoadMusic(const std::string& FileName) {
  // A pipe, socket or device would block the decoder's reads.
  const std::string NotAFile = platform::NotARegularFileReason(FileName);
  if (!NotAFile.empty()) throw MediaError("Datei kann nicht gelesen werden: " + NotAFile);
  LoadedMusic Loaded;
  if (IsRiffMidi(FileName)) {
    Loaded.Bytes = UnwrapRiffMidi(FileName);
    SDL_RWops* Source = SDL_RWFromConstMem(Loaded.Bytes.data(), static_cast<int>(Loaded.Bytes.size()));
    if (Source) Loaded.Music.reset(Mix_LoadMUSType_RW(Source, MUS_MID, 1));
  } else {
    Loaded.Music.reset(Mix_LoadMUS(FileName.c_str()));
  }
  if (!Loaded.Music) throw MediaError(SdlError("Sound kann nicht abgespielt werden"));
  return Loaded;
}

namespace {

struct ChunkDeleter {
  void operator()(Mix_Chunk* Chunk) const { Mix_FreeChunk(Chunk); }
};

// Reads a standard MIDI file's events far enough to know when its last track
// ends, and how long that is with the file's tempo changes.
class MidiReader {
public:
  explicit MidiReader(const std::vector<std::uint8_t>& Bytes) : Bytes_(Bytes), R_(Bytes) {}

  std::int64_t LengthMs() {
    if (Bytes_.size() < 14 || std::memcmp(Bytes_.data(), "MThd", 4) != 0) Fail();
    const std::uint32_t HeaderSize = R_.U32BE(4);
    if (HeaderSize < 6 || HeaderSize > Bytes_.size() - 8) Fail();
    const std::uint32_t Division = R_.U16BE(12);
    std::size_t At = 8 + HeaderSize;
    std::uint64_t EndTick = 0;
    while (At + 8 <= Bytes_.size()) {
      const std::uint32_t Size = R_.U32BE(At + 4);
      const std::size_t Body = At + 8;
      if (Size > Bytes_.size() - Body) Fail();
      if (std::memcmp(&Bytes_[At], "MTrk", 4) == 0) EndTick = std::max(EndTick, ReadTrack(Body, Body + Size));
      At = Body + Size;
    }
    return TicksToMs(EndTick, Division);
  }

private:
  [[noreturn]] static void Fail() { throw MediaError("MIDI-Datei fehlerhaft"); }

  std::uint32_t Vlq(std::size_t& At, std::size_t End) const {
    std::uint32_t V = 0;
    for (int I = 0; I < 4; ++I) {
      if (At >= End) Fail();
      const std::uint8_t B = Bytes_[At++];
      V = V << 7 | (B & 0x7F);
      if (!(B & 0x80)) return V;
    }
    Fail();
  }

  void Skip(std::size_t& At, std::size_t End, std::uint32_t Count) const {
    if (Count > End - At) Fail();
    At += Count;
  }

  // The tick at which the track ends; tempo changes go into Tempos_.
  std::uint64_t ReadTrack(std::size_t At, std::size_t End) {
    std::uint64_t Tick = 0;
    std::uint8_t Status = 0;
    while (At < End) {
      Tick += Vlq(At, End);
      if (At >= End) Fail();
      std::uint8_t B = Bytes_[At];
      if (B & 0x80) {
        ++At;
        if (B < 0xF0) Status = B;
      } else if (Status) {
        B = Status;  // running status: B is the first data byte
      } else {
        Fail();
      }
      if (B == 0xFF) {
        if (At >= End) Fail();
        const std::uint8_t Type = Bytes_[At++];
        const std::uint32_t Length = Vlq(At, End);
        if (Type == 0x51 && Length == 3 && End - At >= 3)
          Tempos_.push_back({Tick, static_cast<std::uint32_t>(R_.UBE(At, 3))});
        Skip(At, End, Length);
        if (Type == 0x2F) break;
      } else if (B == 0xF0 || B == 0xF7) {
        Skip(At, End, Vlq(At, End));
      } else if (B >= 0xF0) {
        Fail();
      } else {
        const std::uint8_t Kind = B & 0xF0;
        Skip(At, End, Kind == 0xC0 || Kind == 0xD0 ? 1 : 2);
      }
    }
    return Tick;
  }

  std::int64_t TicksToMs(std::uint64_t EndTick, std::uint32_t Division) {
    if (Division & 0x8000) {
      // Time code: frames a second and ticks a frame.
      const int Fps = -static_cast<std::int8_t>(Division >> 8);
      const int TicksPerFrame = static_cast<int>(Division & 0xFF);
      if (Fps <= 0 || TicksPerFrame <= 0) Fail();
      return static_cast<std::int64_t>(EndTick * 1000 / static_cast<std::uint64_t>(Fps * TicksPerFrame));
    }
    if (Division == 0) Fail();
    std::stable_sort(Tempos_.begin(), Tempos_.end(), [](const Tempo& A, const Tempo& B) { return A.Tick < B.Tick; });
    double Microseconds = 0;
    std::uint64_t Tick = 0;
    std::uint32_t Current = 500000;  // a quarter note, until the first change
    for (const Tempo& T : Tempos_) {
      if (T.Tick >= EndTick) break;
      Microseconds += static_cast<double>(T.Tick - Tick) * Current / Division;
      Tick = T.Tick;
      Current = T.MicrosecondsPerQuarter;
    }
    Microseconds += static_cast<double>(EndTick - Tick) * Current / Division;
    return static_cast<std::int64_t>(std::llround(Microseconds / 1000.0));
  }

  struct Tempo {
    std::uint64_t Tick;
    std::uint32_t MicrosecondsPerQuarter;
  };
  const std::vector<std::uint8_t>& Bytes_;
  const ByteReader R_;
  std::vector<Tempo> Tempos_;
};

bool IsStandardMidi(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  char Head[4] = {};
  return In.read(Head, sizeof Head) && std::memcmp(Head, "MThd", 4) == 0;
}

}  // namespace

std::vector<std::uint8_t> StandardMidiData(const std::string& FileName) {
  try {
    if (IsRiffMidi(FileName)) return UnwrapRiffMidi(FileName);
    if (IsStandardMidi(FileName)) return ReadFile(FileName);
  } catch (const MediaError&) {
  }
  return {};
}

namespace {

// The length of a WAV file's sound data that is really in the file: a header
// may declare more data than follows (a file cut short). The decoder plays
// only what is there but reports the declared length. Nothing when the file
// is no WAV or names no byte rate.
std::optional<std::int64_t> WavDataLengthMs(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  std::uint8_t Head[12] = {};
  if (!In.read(reinterpret_cast<char*>(Head), sizeof Head)) return std::nullopt;
  if (std::memcmp(Head, "RIFF", 4) != 0 || std::memcmp(Head + 8, "WAVE", 4) != 0) return std::nullopt;
  std::uint32_t BytesPerSecond = 0;
  for (;;) {
    std::uint8_t Chunk[8];
    if (!In.read(reinterpret_cast<char*>(Chunk), sizeof Chunk)) return std::nullopt;
    const std::uint32_t Size = ByteReader(Chunk).U32(4);
    if (std::memcmp(Chunk, "fmt ", 4) == 0 && Size >= 16) {
      std::uint8_t Format[16];
      if (!In.read(reinterpret_cast<char*>(Format), sizeof Format)) return std::nullopt;
      BytesPerSecond = ByteReader(Format).U32(8);
      In.seekg(static_cast<std::streamoff>(Size - 16 + (Size & 1)), std::ios::cur);
    } else if (std::memcmp(Chunk, "data", 4) == 0) {
      if (BytesPerSecond == 0) return std::nullopt;
      const std::streamoff Start = In.tellg();
      In.seekg(0, std::ios::end);
      const std::streamoff Present = In.tellg() - Start;
      const std::int64_t Bytes = std::min<std::int64_t>(Size, std::max<std::streamoff>(Present, 0));
      return Bytes * 1000 / BytesPerSecond;
    } else {
      In.seekg(static_cast<std::streamoff>(Size + (Size & 1)), std::ios::cur);
    }
    if (!In) return std::nullopt;
  }
}

}  // namespace

std::int64_t MusicLengthMs(const LoadedMusic& Loaded, const std::string& FileName) {
  // MIDI decoders name no length and, decoding, run on past the last note:
  // the length comes from the file's own timing.
  if (!Loaded.Bytes.empty()) return MidiReader(Loaded.Bytes).LengthMs();
  if (IsStandardMidi(FileName)) return MidiReader(ReadFile(FileName)).LengthMs();
  const double Seconds = Mix_MusicDuration(Loaded.Music.get());
  if (Seconds > 0) {
    const std::int64_t Declared = std::llround(Seconds * 1000.0);
    // A WAV plays only the data that is there, on the real mixer as here.
    if (const auto Present = WavDataLengthMs(FileName)) return std::min(Declared, *Present);
    return Declared;
  }
  // No length from the decoder: decode all of it.
  const std::unique_ptr<Mix_Chunk, ChunkDeleter> Chunk(Mix_LoadWAV(FileName.c_str()));
  int Frequency = 0;
  Uint16 Format = 0;
  int Channels = 0;
  if (!Chunk || !Mix_QuerySpec(&Frequency, &Format, &Channels) || Frequency <= 0 || Channels <= 0)
    return Seconds == 0 ? 0 : -1;
  const std::int64_t FrameBytes = static_cast<std::int64_t>(SDL_AUDIO_BITSIZE(Format) / 8) * Channels;
  if (FrameBytes <= 0) return -1;
  return static_cast<std::int64_t>(Chunk->alen) / FrameBytes * 1000 / Frequency;
}

std::int64_t SoundLengthMs(const std::string& FileName) {
  EnsureOpen(true);
  const LoadedMusic Loaded = LoadMusic(FileName);
  return MusicLengthMs(Loaded, FileName);
}

}  // namespace platform::mixer::output
