/*
 * Turns lmoplayer's argv into TPlayerOptions with CLI11. Most options write straight into a field
 * of the options, while --size and --aspect are kept as text, checked by ParseSizeText during
 * parsing and converted after it. --help, --version and parse errors return no options together
 * with the status to exit with, so the caller must test Options before using it.
 */
#include "Chore/PlayerOptions.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <vector>

#ifndef LMO_VERSION
#define LMO_VERSION "0.0.0"
#endif

namespace {

constexpr const char* Description =
    "lmoplayer - plays a Lumora presentation (.lmo) full-screen until Esc.\n"
    "Without FILE an open dialog asks for it.\n";

constexpr const char* Footer =
    "Keys in the show:\n"
    "  Right Space Enter PgDn  next object (to an object waiting for a key: that key)\n"
    "  Left Backspace PgUp     previous object\n"
    "  Down N                  next slide\n"
    "  Up                      previous slide\n"
    "  Pause S                 pause / resume\n"
    "  Esc Q                   end the show\n"
    "\n"
    "Exit status: 0 ended by the user or by --once, 2 bad command line,\n"
    "65 not a presentation, 66 file missing or unreadable, 69 no display.";

// Accepts only text that is wholly one decimal number in int32 range: "12" passes, while "12a",
// "", " 12" and "+12" fail, and "99999999999" fails because from_chars reports it out of range.
bool ParseInt(const std::string& Text, std::int32_t& Value) {
  const char* End = Text.data() + Text.size();
  const auto [Ptr, Error] = std::from_chars(Text.data(), End, Value);
  return Error == std::errc() && Ptr == End;
}

}  // namespace

std::optional<std::pair<std::int32_t, std::int32_t>> ParseSizeText(const std::string& Text, char Separator) {
  // Splits at the first separator only: "1280x720" gives At 4, then 1280 and 720; "1280x720x3"
  // leaves "720x3", which ParseInt rejects. Empty text has no separator and yields nothing, so the
  // calls after parsing are harmless for options not given.
  const std::size_t At = Text.find(Separator);
  if (At == std::string::npos) return std::nullopt;
  std::int32_t A = 0, B = 0;
  if (!ParseInt(Text.substr(0, At), A) || !ParseInt(Text.substr(At + 1), B)) return std::nullopt;
  // Beyond any screen; also keeps sizes and their products in range.
  constexpr std::int32_t Largest = 16384;
  // Rejects "0x720" and "-5x3"; the largest product, 16384 times 16384 = 268435456, stays below
  // the int32 limit of 2147483647.
  if (A < 1 || B < 1 || A > Largest || B > Largest) return std::nullopt;
  return std::make_pair(A, B);
}

TParsedCommandLine ParsePlayerCommandLine(int argc, const char* const* argv) {
  CLI::App App{Description, "lmoplayer"};
  App.footer(Footer);
  App.set_version_flag("--version", std::string("lmoplayer ") + LMO_VERSION);

  // A CLI11 check accepts with an empty string and rejects with the message it returns: "0" and
  // "abc" are both refused.
  const auto AtLeastOne = [](const std::string& Text) {
    std::int32_t Value = 0;
    return ParseInt(Text, Value) && Value >= 1 ? std::string() : "expected a number from 1 on: " + Text;
  };
  TPlayerOptions Options;
  std::vector<std::string> Files;
  std::string Size, Aspect;
  // Collecting into a vector lets extra file names pass without an error; only the first is used
  // below.
  App.add_option("FILE", Files, "the presentation to play (further names are ignored)");
  App.add_flag("--once", Options.Show.Once, "end after the last object of the last slide instead of looping");
  App.add_option("--start", Options.Show.StartSlide, "begin with slide SLIDE (counted from 1)")
      ->option_text("SLIDE")
      ->check(AtLeastOne);
  App.add_flag("--window", Options.Window.Windowed, "play in a normal resizable window");
  App.add_option("--size", Size, "the window's size, e.g. 1280x720 (implies --window)")
      ->option_text("WxH")
      ->check([](const std::string& Text) {
        return ParseSizeText(Text, 'x') ? std::string() : "expected WIDTHxHEIGHT, e.g. 1280x720: " + Text;
      });
  App.add_option("--screen", Options.Window.Screen, "use screen N (counted from 1)")
      ->option_text("N")
      ->check(AtLeastOne);
  App.add_option("--aspect", Aspect, "keep the stage at this aspect ratio, e.g. 4:3, centred with black around it")
      ->option_text("W:H")
      ->check([](const std::string& Text) {
        return ParseSizeText(Text, ':') ? std::string() : "expected WIDTH:HEIGHT, e.g. 4:3: " + Text;
      });
  App.add_flag("--kiosk", Options.Show.Kiosk, "no navigation bar, no pointer, no navigation keys; Esc still ends");
  App.add_flag("--mute", Options.Mute, "open no sound device; sounds end by their timing as without one");

  try {
    App.parse(argc, const_cast<char**>(argv));
  } catch (const CLI::Success& Done) {
    // CLI::Success is what CLI11 throws for --help and --version; the empty options make main
    // return at once after the text is printed.
    App.exit(Done);  // --help or --version, on stdout
    return {std::nullopt, PlayerExit::Ok};
  } catch (const CLI::ParseError& Error) {
    std::cerr << "lmoplayer: " << Error.what() << "\n"
              << "usage: lmoplayer [--once] [--start SLIDE] [--window] [--size WxH] [--screen N]\n"
              << "                 [--aspect W:H] [--kiosk] [--mute] [FILE]\n"
              << "Try 'lmoplayer --help' for more.\n";
    return {std::nullopt, PlayerExit::Usage};
  }
  if (!Files.empty()) Options.FileName = Files.front();
  if (const auto Parsed = ParseSizeText(Size, 'x')) {
    // --size implies a window even without --window; the text already passed the same check during
    // parsing, so Parsed holds whenever Size was given.
    Options.Window.Windowed = true;
    Options.Window.Width = Parsed->first;
    Options.Window.Height = Parsed->second;
  }
  if (const auto Parsed = ParseSizeText(Aspect, ':')) {
    Options.Show.AspectWidth = Parsed->first;
    Options.Show.AspectHeight = Parsed->second;
  }
  return {std::move(Options), PlayerExit::Ok};
}
