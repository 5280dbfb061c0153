/*
 * Gives a render test a private scratch folder, a way to run the lmotool executable on a
 * presentation file there, and ways to read back what it wrote. Picture holds a plain 24-bit pixel
 * grid, and ReadPng and WritePng convert it to and from PNG through cairo. RenderFixture follows a
 * fixed sequence: SetUp creates the folder, Write stores the file, and Run renders into "out"
 * while capturing stderr to "err". At, HasAt, Frames and Errors then read the results, and
 * TearDown deletes the folder.
 */
#pragma once
// Runs lmotool render in a scratch folder and reads back what it wrote.
#include <gtest/gtest.h>
#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/Slides/PresentationBytes.h"

namespace rendertest {

namespace fs = std::filesystem;
using namespace testbytes;

// Row-major grid: At reads index Y * Width + X with no bounds check, so in a 64-wide picture (3,
// 2) is index 131. The defaulted == compares size and every pixel.
struct Picture {
  std::int32_t Width = 0, Height = 0;
  // ReadPng masks off the top byte, so alpha never takes part in a comparison.
  std::vector<std::uint32_t> Pixels;  // 0xRRGGBB
  std::uint32_t At(std::int32_t X, std::int32_t Y) const { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
  std::uint32_t& At(std::int32_t X, std::int32_t Y) { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
  bool operator==(const Picture&) const = default;
};

inline Picture ReadPng(const fs::path& Path) {
  Picture P;
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> S(cairo_image_surface_create_from_png(Path.c_str()),
                                                                 cairo_surface_destroy);
  // A missing or unreadable PNG gives an empty 0 x 0 Picture instead of failing the test.
  if (cairo_surface_status(S.get()) != CAIRO_STATUS_SUCCESS) return P;
  P.Width = cairo_image_surface_get_width(S.get());
  P.Height = cairo_image_surface_get_height(S.get());
  // Rows may be padded, so each row starts at Y * Stride bytes, not at Y * Width * 4.
  const int Stride = cairo_image_surface_get_stride(S.get());
  const unsigned char* Data = cairo_image_surface_get_data(S.get());
  for (int Y = 0; Y < P.Height; ++Y)
    for (int X = 0; X < P.Width; ++X)
      P.Pixels.push_back(reinterpret_cast<const std::uint32_t*>(Data + Y * Stride)[X] & 0xFFFFFF);
  return P;
}

// Writes P as an opaque RGB PNG.
inline void WritePng(const Picture& P, const fs::path& Path) {
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> S(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, P.Width, P.Height), cairo_surface_destroy);
  // Cairo requires a flush before its pixel memory is written directly and mark_dirty afterwards.
  cairo_surface_flush(S.get());
  const int Stride = cairo_image_surface_get_stride(S.get());
  unsigned char* Data = cairo_image_surface_get_data(S.get());
  for (int Y = 0; Y < P.Height; ++Y)
    for (int X = 0; X < P.Width; ++X) reinterpret_cast<std::uint32_t*>(Data + Y * Stride)[X] = P.At(X, Y);
  cairo_surface_mark_dirty(S.get());
  // An ASSERT in a void helper only returns from this function; the calling test carries on.
  ASSERT_EQ(cairo_surface_write_to_png(S.get(), Path.c_str()), CAIRO_STATUS_SUCCESS);
}

class RenderFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // Joining the process id and the test name keeps concurrent runs and separate tests out of
    // each other's folders.
    Dir_ = fs::temp_directory_path() / ("lmo-render-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left over from an earlier run with the same name before "out" is recreated.
    fs::remove_all(Dir_);
    fs::create_directories(Dir_ / "out");
  }
  void TearDown() override { fs::remove_all(Dir_); }

  fs::path Write(const Bytes& Content) {
    // The file name is always the same, so a second Write replaces the first.
    const fs::path File = Dir_ / "show.lmo";
    std::ofstream(File, std::ios::binary)
        .write(reinterpret_cast<const char*>(Content.data()), static_cast<std::streamsize>(Content.size()));
    return File;
  }
  // Runs lmotool render with Arguments after FILE; the exit status.
  int Run(const fs::path& File, const std::string& Arguments) {
    // Paths are single-quoted for the shell. Arguments is appended unquoted so it can carry
    // several options. Stderr goes to "err" for Errors.
    const std::string Command = std::string(LMOTOOL_PATH) + " render '" + File.string() + "' --out '" +
                                (Dir_ / "out").string() + "' " + Arguments + " 2>'" + (Dir_ / "err").string() + "'";
    const int Status = std::system(Command.c_str());
    // A tool that was killed by a signal reports -1 instead of an exit code.
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  std::string Errors() {
    std::ifstream In(Dir_ / "err");
    // Empty when the tool wrote nothing to stderr.
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }
  // At(1500) reads out/at-1500.png; a missing file gives an empty Picture.
  Picture At(int Ms) { return ReadPng(Dir_ / "out" / ("at-" + std::to_string(Ms) + ".png")); }
  bool HasAt(int Ms) { return fs::exists(Dir_ / "out" / ("at-" + std::to_string(Ms) + ".png")); }
  std::vector<std::string> Frames() {
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(Dir_ / "out"))
      if (E.path().filename().string().rfind("frame-", 0) == 0) Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }

  fs::path Dir_;
};

}  // namespace rendertest
