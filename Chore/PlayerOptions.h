#pragma once
// lmoplayer's command line: the options, their parsing and the exit
// statuses the program ends with.
#include <cstdint>
#include <optional>
#include <string>

// How a show is played, beyond the file.
struct TShowSettings {
  // End after the last object of the last slide instead of starting again.
  bool Once = false;
  // The slide the show begins with, counted from 1; 0 for the first.
  std::int32_t StartSlide = 0;
  // The stage keeps AspectWidth:AspectHeight, centred, black around it;
  // 0:0 for the whole window.
  std::int32_t AspectWidth = 0;
  std::int32_t AspectHeight = 0;
  // No navigation bar, no pointer, no navigation keys; Esc still ends.
  bool Kiosk = false;
  // The pictures that come next are decoded (and their transition's target
  // built) while the show holds on an object; false decodes every picture
  // in its own step. What the viewer sees is the same either way.
  bool DecodeAhead = true;
};

// Where the window goes.
struct TWindowSettings {
  // A normal resizable window instead of the whole screen.
  bool Windowed = false;
  // Its client size; 0 x 0 for the default.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // The screen, counted from 1; 0 for the primary one.
  std::int32_t Screen = 0;
};

struct TPlayerOptions {
  std::string FileName;  // empty: the open dialog asks
  TShowSettings Show;
  TWindowSettings Window;
  bool Mute = false;  // no sound device is opened
};

// Exit statuses (the values of <sysexits.h> where one fits).
namespace PlayerExit {
inline constexpr int Ok = 0;                 // ended by the user or by --once
inline constexpr int Usage = 2;              // bad command line
inline constexpr int NotAPresentation = 65;  // EX_DATAERR
inline constexpr int NoInput = 66;           // EX_NOINPUT: missing or unreadable
inline constexpr int NoDisplay = 69;         // EX_UNAVAILABLE
inline constexpr int Software = 70;          // EX_SOFTWARE: an error of ours
}  // namespace PlayerExit

// The outcome of parsing: options to run with, or a status to end with
// at once (after --help, --version or a usage error, whose text has been
// written to stdout or stderr).
struct TParsedCommandLine {
  std::optional<TPlayerOptions> Options;
  int ExitStatus = PlayerExit::Ok;
};

TParsedCommandLine ParsePlayerCommandLine(int argc, const char* const* argv);

// "WxH" and "W:H" with both numbers from 1 to 16384; nothing when the text
// is not of that form.
std::optional<std::pair<std::int32_t, std::int32_t>> ParseSizeText(const std::string& Text, char Separator);
