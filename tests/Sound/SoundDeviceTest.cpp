// The sound devices: the virtual one on the virtual clock, and the mixer
// device on SDL's silent dummy output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Platform/Sound/MediaPlayer.h"
#include "Platform/Sound/SoundDevice.h"
#include "tests/Sound/SoundStage.h"

using platform::MediaMode;
using soundtest::WriteWav;

namespace {

// A format-0 MIDI file with one note held for Ticks (below 128) at 48 ticks
// a quarter (500 ms a quarter by default).
std::vector<std::uint8_t> MidiBytes(std::uint8_t Ticks) {
  return {'M',  'T',  'h', 'd', 0,     0,    0,  6,  0,    0,    0,    1,    0,   48,  //
          'M',  'T',  'r', 'k', 0,     0,    0,  13,                                   //
          0x00, 0x90, 60,  100, Ticks, 0x80, 60, 0,  0x00, 0xFF, 0x2F, 0x00, 0x00};
}

void WriteBytes(const std::string& Path, const std::vector<std::uint8_t>& Bytes) {
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

// The same MIDI data inside a RIFF/RMID file.
std::vector<std::uint8_t> RiffMidi(const std::vector<std::uint8_t>& Midi) {
  auto Le = [](std::uint32_t V) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(V), static_cast<std::uint8_t>(V >> 8),
                                     static_cast<std::uint8_t>(V >> 16), static_cast<std::uint8_t>(V >> 24)};
  };
  std::vector<std::uint8_t> Out = {'R', 'I', 'F', 'F'};
  const auto Size = Le(static_cast<std::uint32_t>(4 + 8 + Midi.size() + (Midi.size() & 1)));
  Out.insert(Out.end(), Size.begin(), Size.end());
  Out.insert(Out.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
  const auto DataSize = Le(static_cast<std::uint32_t>(Midi.size()));
  Out.insert(Out.end(), DataSize.begin(), DataSize.end());
  Out.insert(Out.end(), Midi.begin(), Midi.end());
  if (Midi.size() & 1) Out.push_back(0);
  return Out;
}

class VirtualDeviceTest : public ::testing::Test {
protected:
  platform::VirtualClock Clock{1000};
  platform::ScopedClock Use{Clock};
  TempFolder Folder;
};

}  // namespace

TEST_F(VirtualDeviceTest, PlaysForTheDecodedLengthOnTheClock) {
  WriteWav(Folder / "two.wav", 2000);
  platform::MediaPlayer Media(platform::CreateVirtualSoundDevice());
  Media.FileName = Folder / "two.wav";
  Media.Open();
  EXPECT_EQ(Media.Device().LengthMs(), 2000);
  EXPECT_EQ(Media.Mode(), MediaMode::Stopped);

  Media.Play();
  Clock.Advance(500);
  EXPECT_EQ(Media.Mode(), MediaMode::Playing);
  Media.Pause();
  Clock.Advance(5000);
  EXPECT_EQ(Media.Mode(), MediaMode::Paused);
  EXPECT_EQ(Media.Device().PositionMs(), 500);
  Media.Pause();  // the toggle resumes
  EXPECT_EQ(Media.Mode(), MediaMode::Playing);
  Clock.Advance(500);
  Media.Stop();
  Clock.Advance(5000);
  EXPECT_EQ(Media.Mode(), MediaMode::Stopped);
  EXPECT_EQ(Media.Device().PositionMs(), 1000);  // stop keeps the position

  Media.Play();
  Clock.Advance(999);
  EXPECT_EQ(Media.Mode(), MediaMode::Playing);
  Clock.Advance(1);
  EXPECT_EQ(Media.Mode(), MediaMode::Stopped);
  EXPECT_TRUE(Media.Device().AtEnd());

  // At the end, Play rewinds first.
  Media.Play();
  Clock.Advance(100);
  EXPECT_EQ(Media.Mode(), MediaMode::Playing);
  EXPECT_EQ(Media.Device().PositionMs(), 100);

  Media.Close();
  EXPECT_EQ(Media.Mode(), MediaMode::NotReady);
  Media.Close();  // harmless when nothing is open
}

TEST_F(VirtualDeviceTest, WithoutAutoRewindAnEndedSoundStaysEnded) {
  WriteWav(Folder / "short.wav", 100);
  platform::MediaPlayer Media(platform::CreateVirtualSoundDevice());
  Media.AutoRewind = false;
  Media.FileName = Folder / "short.wav";
  Media.Open();
  Media.Play();
  Clock.Advance(200);
  Media.Play();
  EXPECT_EQ(Media.Mode(), MediaMode::Stopped);
}

TEST_F(VirtualDeviceTest, KnowsTheLengthOfTheDemoSoundAndOfMidi) {
  auto Device = platform::CreateVirtualSoundDevice();
  Device->Open(LMO_SOURCE_DIR "/examples/demo/media/chords.wav");
  EXPECT_GT(Device->LengthMs(), 1000);

  // Two quarters at the default tempo: one second. MIDI decoders name no
  // length of their own, so the file is decoded completely.
  WriteBytes(Folder / "note.mid", MidiBytes(96));
  Device->Open(Folder / "note.mid");
  EXPECT_NEAR(static_cast<double>(Device->LengthMs()), 1000.0, 150.0);
  WriteBytes(Folder / "note.rmi", RiffMidi(MidiBytes(96)));
  Device->Open(Folder / "note.rmi");
  EXPECT_NEAR(static_cast<double>(Device->LengthMs()), 1000.0, 150.0);
}

TEST_F(VirtualDeviceTest, FilesThatCannotBeDecodedFailToOpen) {
  WriteBytes(Folder / "noise.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
  WriteBytes(Folder / "text.mp3", std::vector<std::uint8_t>(64, 'x'));
  WriteBytes(Folder / "empty.ogg", {});
  for (const char* Name : {"noise.wav", "text.mp3", "empty.ogg", "missing.wav"}) {
    auto Device = platform::CreateVirtualSoundDevice();
    EXPECT_THROW(Device->Open(Folder / Name), platform::MediaError) << Name;
    EXPECT_EQ(Device->Mode(), MediaMode::NotReady) << Name;
  }
}

// A WAV cut short: its header declares 2000 ms, 500 ms of data follow. It
// plays for what is there, as on the real mixer.
TEST_F(VirtualDeviceTest, AWavCutShortLastsAsLongAsItsData) {
  const std::string Path = Folder / "cut.wav";
  WriteWav(Path, 2000);
  std::filesystem::resize_file(Path, 44 + 8000 * 2 / 2);
  auto Device = platform::CreateVirtualSoundDevice();
  Device->Open(Path);
  EXPECT_EQ(Device->LengthMs(), 500);
  Device->Play();
  Clock.Advance(500);
  EXPECT_TRUE(Device->AtEnd());
}

TEST_F(VirtualDeviceTest, ALostOutputEndsTheSoundAndTheNextOpenTriesAgain) {
  WriteWav(Folder / "two.wav", 2000);
  auto Device = platform::CreateVirtualSoundDevice();
  Device->Open(Folder / "two.wav");
  Device->Play();
  Clock.Advance(300);
  platform::SetVirtualAudioAvailable(false);
  EXPECT_EQ(Device->Mode(), MediaMode::Stopped);
  EXPECT_THROW(Device->Play(), platform::MediaError);
  EXPECT_THROW(Device->Open(Folder / "two.wav"), platform::MediaError);
  platform::SetVirtualAudioAvailable(true);
  Device->Open(Folder / "two.wav");
  Device->Play();
  EXPECT_EQ(Device->Mode(), MediaMode::Playing);
}

TEST(MutedOutputTest, NoDeviceOpensItsFileWhileMutedAndDecodingStillWorks) {
  TempFolder Folder;
  WriteWav(Folder / "two.wav", 2000);
  platform::SetAudioOutputMuted(true);
  struct Unmute {
    ~Unmute() { platform::SetAudioOutputMuted(false); }
  } Unmuting;
  EXPECT_THROW(platform::CreateMixerSoundDevice()->Open(Folder / "two.wav"), platform::MediaError);
  {
    platform::VirtualClock Clock{0};
    platform::ScopedClock Use(Clock);
    EXPECT_THROW(platform::CreateVirtualSoundDevice()->Open(Folder / "two.wav"), platform::MediaError);
  }
  platform::SetAudioOutputMuted(false);
  platform::VirtualClock Clock{0};
  platform::ScopedClock Use(Clock);
  auto Device = platform::CreateVirtualSoundDevice();
  Device->Open(Folder / "two.wav");
  EXPECT_EQ(Device->LengthMs(), 2000);
}

TEST(MixerDeviceTest, PlaysPausesAndStopsOnTheDummyOutput) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TempFolder Folder;
  WriteWav(Folder / "long.wav", 60000);
  platform::MediaPlayer Media(platform::CreateMixerSoundDevice());
  Media.FileName = Folder / "long.wav";
  Media.Open();
  EXPECT_EQ(Media.Mode(), MediaMode::Stopped);
  EXPECT_EQ(Media.Device().LengthMs(), 60000);
  Media.Play();
  EXPECT_EQ(Media.Mode(), MediaMode::Playing);
  Media.Pause();
  EXPECT_EQ(Media.Mode(), MediaMode::Paused);
  Media.Pause();
  EXPECT_EQ(Media.Mode(), MediaMode::Playing);
  Media.Stop();
  EXPECT_EQ(Media.Mode(), MediaMode::Stopped);
  EXPECT_FALSE(Media.Device().AtEnd());
  Media.Play();  // continues where it stopped
  EXPECT_EQ(Media.Mode(), MediaMode::Playing);
  Media.Close();
  EXPECT_EQ(Media.Mode(), MediaMode::NotReady);

  // MIDI plays with the sound font found at run time; garbage does not open.
  WriteBytes(Folder / "note.mid", MidiBytes(96));
  Media.FileName = Folder / "note.mid";
  EXPECT_NO_THROW(Media.Open());
  WriteBytes(Folder / "noise.flac", std::vector<std::uint8_t>(100, 7));
  Media.FileName = Folder / "noise.flac";
  EXPECT_THROW(Media.Open(), platform::MediaError);
  EXPECT_EQ(Media.Mode(), MediaMode::NotReady);
}

#include <SDL2/SDL.h>

#include "Platform/Sound/MixerAudio.h"

// The real mixer's output stops (unplugged, the audio server gone): the sound
// that was playing has ended, as on the virtual device.
TEST(MixerDeviceTest, ALostOutputEndsTheSound) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TempFolder Folder;
  WriteWav(Folder / "long.wav", 60000);
  platform::MediaPlayer Media(platform::CreateMixerSoundDevice());
  Media.FileName = Folder / "long.wav";
  Media.Open();
  Media.Play();
  ASSERT_EQ(Media.Mode(), MediaMode::Playing);
  for (SDL_AudioDeviceID Id = 1; Id < 64; ++Id)
    if (SDL_GetAudioDeviceStatus(Id) != SDL_AUDIO_STOPPED) SDL_CloseAudioDevice(Id);
  EXPECT_EQ(Media.Mode(), MediaMode::Stopped);
  EXPECT_TRUE(Media.Device().AtEnd());
  EXPECT_THROW(Media.Play(), platform::MediaError);
}

// With no output at all, the audio system is set up once and then left
// alone: every further sound fails at once, and the output is looked for
// again only a second later. The audio library's own complaints stay off
// stderr.
TEST(MixerDeviceTest, WithoutAnOutputTheSoundsAreSilentAndTheOutputIsSoughtOnceASecond) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CONFIG_PATH", "/nonexistent/alsa.conf", 1);  // no card can be found
  platform::VirtualClock Clock{5000};
  platform::ScopedClock Use{Clock};
  TempFolder Folder;
  WriteWav(Folder / "a.wav", 100);
  auto Device = platform::CreateMixerSoundDevice();
  ::testing::internal::CaptureStderr();
  const int Before = platform::mixer::OutputAttempts();
  EXPECT_THROW(Device->Open(Folder / "a.wav"), platform::MediaError);
  EXPECT_EQ(platform::mixer::OutputAttempts(), Before + 1);
  for (int I = 0; I < 5; ++I) {
    Clock.Advance(150);
    EXPECT_THROW(Device->Open(Folder / "a.wav"), platform::MediaError);
  }
  EXPECT_EQ(platform::mixer::OutputAttempts(), Before + 1);
  Clock.Advance(300);
  EXPECT_THROW(Device->Open(Folder / "a.wav"), platform::MediaError);
  EXPECT_EQ(platform::mixer::OutputAttempts(), Before + 2);
  const std::string Err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Err.find("ALSA"), std::string::npos) << Err;
  unsetenv("ALSA_CONFIG_PATH");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}
