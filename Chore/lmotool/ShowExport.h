#pragma once
// A show turned into a video: it plays in the player window on the offscreen
// display and the virtual clock, as lmotool render plays it; the screen is
// sampled at a fixed frame rate (frame n shows the last screen at or before
// n * 1000 / fps ms) and what a viewer would hear is mixed from the sound
// segments the virtual devices report. The frames go to an H.264/AAC MP4 file
// or to numbered PNG files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/App/OffscreenBackend.h"

class TSlides;

struct ExportOptions {
  std::int32_t Width = 1920;
  std::int32_t Height = 1080;
  int Fps = 30;
  std::string Preset = "veryfast";
  int Crf = 23;
  // Length: Until (ms) when set, else Loops passes through the slides.
  std::uint64_t Until = 0;
  int Loops = 1;
  // An object that waits for a key or click gets a click this long after
  // its work is done.
  std::uint32_t InputWait = 2000;
  std::uint64_t Seed = 1;
  std::vector<platform::ScriptedEvent> Events;
  bool Png = false;  // numbered PNG files into a folder instead of a video
  // The longest show exported without --until (a show that never completes
  // a pass is cut here, with a notice).
  std::uint64_t PassLimit = 6ull * 3600 * 1000;
};

struct ExportProgress {
  std::uint64_t ShowMs = 0;   // exported so far
  std::uint64_t TotalMs = 0;  // 0 when not known
  std::int32_t Slide = 0;     // 1-based, 0 before the first
  std::int32_t Slides = 0;
};

struct ExportResult {
  std::uint64_t Frames = 0;
  std::uint64_t ShowMs = 0;              // the exported length
  bool Interrupted = false;              // Stop was asked for
  bool CutAtLimit = false;               // no pass ended within PassLimit
  std::vector<std::string> SilentMedia;  // sounds that could not be decoded
};

// Plays Slides and writes Target: a video file (written as it is, so write
// to a temporary name and rename it yourself) or, with Png, a folder that
// exists. Progress is called now and then; StopRequested is polled and
// ends the show early. Throws with a readable English message on failure.
ExportResult ExportShow(TSlides& Slides, const std::string& Target, const ExportOptions& Options,
                        const std::function<void(const ExportProgress&)>& Progress,
                        const std::function<bool()>& StopRequested);
