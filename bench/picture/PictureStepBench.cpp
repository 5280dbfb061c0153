// How long a large picture takes from its Step to the first frame of its
// transition on a 1920x1080 and a 3840x2160 stage, next to libvips making
// the same picture at the stage's size from the same file and to
// libjpeg-turbo decoding it at the scale the picture chooses; the same after
// a 2 s object during which the picture was decoded ahead; the decode alone,
// next to the same anchors; and how much memory a picture's step needs at
// its peak. The same two ways (nothing before / after a 2 s object) for the
// picture shown at once without a transition (Step to the picture in the
// stage's buffer) and for a video (Start and Step to its first picture in
// the panel, real-time device).
//   JPEG: 6000x4000 (24 MP), photo-like, quality 90.
//   PNG: 4000x3000 (12 MP) RGB.
//   Video: 1920x1080 H.264 (x264 veryfast), 30 fps, 2 s, no sound.
// The inputs are written to a temporary folder at start and removed at exit.
// Built against a tree without the decode-ahead, the "after a 2 s object"
// cases are left out (to compare with an older tree in the same run).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <time.h>
#include <unistd.h>
#ifdef LMO_HAVE_VIPS
#include <vips/vips.h>
#endif

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommonImplementations/Bitmap32.h"
#include "CommonImplementations/BitmapCanvas.h"
#include "Platform/Canvas/Canvas.h"
#include "Platform/Core/Clock.h"
#include "Platform/Pictures/Picture.h"
#include "Platform/Video/MovieDevice.h"
#include "Platform/Video/MovieWriter.h"
#include "SlideObjects/MoviePanel.h"
#include "SlideObjects/PVPPicture.h"
#include "SlideObjects/PVPVideo.h"
#include "SlideObjects/PlayerWindow.h"
#include "Transitions/AlphablendingTransition.h"
#include <thread>
#if __has_include("Platform/Core/WorkAhead.h")
#include "Platform/Core/WorkAhead.h"
#define LMO_HAVE_DECODE_AHEAD 1
#endif

// ---- live heap bytes ---------------------------------------------------------
// Every allocation of the process goes through these wrappers around glibc's
// own allocator, so the benchmark knows how many bytes are in use and their
// high-water mark: the memory a step needs, without what the allocator keeps
// resident after a free.
extern "C" {
void* __libc_malloc(std::size_t Size);
void* __libc_calloc(std::size_t Count, std::size_t Size);
void* __libc_realloc(void* Old, std::size_t Size);
void __libc_free(void* Memory);
void* __libc_memalign(std::size_t Alignment, std::size_t Size);
}

namespace heap {
std::atomic<long long> Live{0};
std::atomic<long long> Peak{0};
void Add(void* Memory) {
  if (!Memory) return;
  const long long Now = Live.fetch_add(static_cast<long long>(malloc_usable_size(Memory))) +
                        static_cast<long long>(malloc_usable_size(Memory));
  long long Seen = Peak.load();
  while (Now > Seen && !Peak.compare_exchange_weak(Seen, Now)) {
  }
}
void Sub(void* Memory) {
  if (Memory) Live.fetch_sub(static_cast<long long>(malloc_usable_size(Memory)));
}
}  // namespace heap

extern "C" {
void* malloc(std::size_t Size) {
  void* P = __libc_malloc(Size);
  heap::Add(P);
  return P;
}
void* calloc(std::size_t Count, std::size_t Size) {
  void* P = __libc_calloc(Count, Size);
  heap::Add(P);
  return P;
}
void* realloc(void* Old, std::size_t Size) {
  const long long OldSize = Old ? static_cast<long long>(malloc_usable_size(Old)) : 0;
  void* P = __libc_realloc(Old, Size);
  if (P || Size == 0) heap::Live.fetch_sub(OldSize);
  heap::Add(P);
  return P;
}
void free(void* Memory) {
  heap::Sub(Memory);
  __libc_free(Memory);
}
void* memalign(std::size_t Alignment, std::size_t Size) {
  void* P = __libc_memalign(Alignment, Size);
  heap::Add(P);
  return P;
}
void* aligned_alloc(std::size_t Alignment, std::size_t Size) { return memalign(Alignment, Size); }
int posix_memalign(void** Out, std::size_t Alignment, std::size_t Size) {
  void* P = memalign(Alignment, Size);
  if (!P) return 12;  // ENOMEM
  *Out = P;
  return 0;
}
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int StageW = 1920, StageH = 1080;
// The stage sizes of the step and anchor cases: 0 is 1920x1080, 1 is 3840x2160.
constexpr int StageWidths[] = {1920, 3840};
constexpr int StageHeights[] = {1080, 2160};

// ---- inputs -----------------------------------------------------------------

std::vector<std::uint8_t> PhotoRgb(int Width, int Height) {
  std::vector<std::uint8_t> Rgb(std::size_t(Width) * Height * 3);
  std::mt19937 Noise(7);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      std::uint8_t* P = &Rgb[(std::size_t(Y) * Width + X) * 3];
      const int N = static_cast<int>(Noise() % 20);
      P[0] = static_cast<std::uint8_t>((X * 210 / Width + N) & 0xFF);
      P[1] = static_cast<std::uint8_t>((Y * 170 / Height + ((X / 41) % 6) * 8 + N) & 0xFF);
      P[2] = static_cast<std::uint8_t>(((X + 2 * Y) / 29 % 60) * 3 + N);
    }
  return Rgb;
}

struct FileCloser {
  void operator()(std::FILE* F) const { std::fclose(F); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void WriteJpegFile(const std::string& Path, int W, int H) {
  const auto Rgb = PhotoRgb(W, H);
  File Out(std::fopen(Path.c_str(), "wb"));
  if (!Out) throw std::runtime_error("cannot write " + Path);
  jpeg_compress_struct Info;
  jpeg_error_mgr Err;
  Info.err = jpeg_std_error(&Err);
  jpeg_create_compress(&Info);
  jpeg_stdio_dest(&Info, Out.get());
  Info.image_width = static_cast<JDIMENSION>(W);
  Info.image_height = static_cast<JDIMENSION>(H);
  Info.input_components = 3;
  Info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, 90, TRUE);
  jpeg_start_compress(&Info, TRUE);
  while (Info.next_scanline < Info.image_height) {
    JSAMPROW Row = const_cast<JSAMPROW>(Rgb.data() + std::size_t{Info.next_scanline} * W * 3);
    jpeg_write_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
}

void WritePngFile(const std::string& Path, int W, int H) {
  const auto Rgb = PhotoRgb(W, H);
  File Out(std::fopen(Path.c_str(), "wb"));
  if (!Out) throw std::runtime_error("cannot write " + Path);
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  if (setjmp(png_jmpbuf(Png))) throw std::runtime_error("png");
  png_init_io(Png, Out.get());
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(W), static_cast<png_uint_32>(H), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, Info);
  for (int Y = 0; Y < H; ++Y) png_write_row(Png, Rgb.data() + std::size_t(Y) * W * 3);
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
}

// A video like a camera's at full HD: the photo-like picture moving across,
// so that every frame has to be coded.
void WriteVideoFile(const std::string& Path, int W, int H, int Frames) {
  platform::MovieWriterOptions Options;
  Options.Width = W;
  Options.Height = H;
  Options.AudioCodec.clear();
  platform::MovieWriter Writer(Path, Options);
  const auto Rgb = PhotoRgb(W + Frames * 8, H);
  std::vector<TColor32> Pixels(std::size_t(W) * H);
  for (int N = 0; N < Frames; ++N) {
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) {
        const std::uint8_t* P = &Rgb[(std::size_t(Y) * (W + Frames * 8) + X + N * 8) * 3];
        Pixels[std::size_t(Y) * W + X] = 0xFF000000u | TColor32(P[0]) << 16 | TColor32(P[1]) << 8 | P[2];
      }
    Writer.WritePicture(Pixels.data(), W);
  }
  Writer.Finish();
}

struct Inputs {
  std::string Folder, Jpeg, Png, Video;
  Inputs() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "lmo-picture-bench-XXXXXX").string();
    if (!::mkdtemp(Pattern.data())) throw std::runtime_error("no temporary folder");
    Folder = Pattern;
    Jpeg = Folder + "/photo.jpg";
    Png = Folder + "/photo.png";
    WriteJpegFile(Jpeg, 6000, 4000);
    WritePngFile(Png, 4000, 3000);
    Video = Folder + "/film.mp4";
    WriteVideoFile(Video, 1920, 1080, 60);
  }
  ~Inputs() {
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }
};
std::optional<Inputs> TheInputs;

// ---- the stage --------------------------------------------------------------

// CPU time of the whole process (every thread), seconds.
double ProcessCpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

// The window's front buffer; notes when the first frame arrives.
class FrameClock final : public TBitmap32 {
public:
  void Changed(const TRect& Area) override {
    if (!First) {
      First = Clock::now();
      FirstCpu = ProcessCpuSeconds();
    }
    TBitmap32::Changed(Area);
  }
  std::optional<Clock::time_point> First;
  double FirstCpu = 0;
};

class BenchWindow final : public PlayerWindow, public PlayerSurface {
public:
  BenchWindow(int Width = StageW, int Height = StageH) : Width_(Width), Height_(Height) {
    Buffer_.Resize(Width, Height);
    Buffer_.FillArea(0, 0, Width, Height, 0xFF203040);
    Window_.Resize(Width, Height);
  }
  void InvalidateAll() override {}
  void InvalidateArea(const TRect&) override {}
  void FlushSurface() override {}
  PlayerSurface& PaintBox() override { return *this; }
  TSoundPlayer& SoundPlayer() override { throw std::logic_error("no sound"); }
  TMoviePanel& VideoPlayer() override { return Panel_; }
#ifdef LMO_HAVE_DECODE_AHEAD
  platform::WorkAhead* DecodeAhead() override { return &Ahead_; }
#endif
  TRect GetClientRect() override { return Buffer_.FullRect(); }
  std::int32_t ClientWidth() override { return Width_; }
  std::int32_t ClientHeight() override { return Height_; }
  TBitmap32& Buffer() override { return Buffer_; }
  platform::Canvas* BufferCanvas() override { return nullptr; }
  void InvalidateRect(const TRect&) override {}
  platform::PaintDevice& WindowCanvas() override { return Window_; }
  FrameClock& Window() { return Window_; }

private:
  int Width_, Height_;
  TBitmap32 Buffer_;
  FrameClock Window_;
  TMoviePanel Panel_;
#ifdef LMO_HAVE_DECODE_AHEAD
  platform::WorkAhead Ahead_;
#endif
};

// One picture shown full-stage with the cross-fade (which needs a source
// copy of the stage), or without a transition. Answers seconds from Step to
// the first frame (without a transition: to the picture in the stage's
// buffer, the end of the step); the transition's sleeps run on a virtual
// clock. With Hold, the picture is handed to the decode-ahead first and the
// step comes after a 2 s object (the show idles for 2 s, as it does while
// an object is shown). Cpu, when given, gets the CPU seconds of the process
// over the same span added.
double StepToFirstFrame(BenchWindow& Stage, const std::string& Path, bool Hold = false, bool Transition = true,
                        double* Cpu = nullptr) {
  TPVPPicture P;
  P.FileName = Path;
  P.TransitionClass = Transition ? TTPAlphablendingMMX::StaticClass() : nullptr;
#ifdef LMO_HAVE_DECODE_AHEAD
  if (Hold) {
    std::vector<platform::WorkAhead::Job> Jobs;
    if (auto Job = P.AheadJob(Stage.GetClientRect())) Jobs.push_back(std::move(*Job));
    Stage.DecodeAhead()->Want(std::move(Jobs));
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
#else
  if (Hold) throw std::logic_error("no decode-ahead in this tree");
#endif
  platform::VirtualClock Virtual;
  platform::ScopedClock UseVirtual(Virtual);
  P.Start(&Stage);
  Stage.Window().First.reset();
  const double BeginCpu = ProcessCpuSeconds();
  const auto Begin = Clock::now();
  P.Step();
  const auto End = Transition ? Stage.Window().First : std::optional<Clock::time_point>(Clock::now());
  const double EndCpu = Transition ? Stage.Window().FirstCpu : ProcessCpuSeconds();
  if (!End || P.State != 2) throw std::runtime_error("the picture was not shown: " + Path);
  if (Cpu) *Cpu += EndCpu - BeginCpu;
  return std::chrono::duration<double>(*End - Begin).count();
}

// Does this tree open videos ahead?
template <class Video>
constexpr bool OpensVideosAhead = requires(const Video& V, const TRect& R) {
  V.AheadJob(R);
};

// The video full-stage on the real clock: seconds from its Start and Step
// (which open the file and begin playing) to its first picture in the
// panel. With Hold it is opened ahead during a 2 s object first.
template <class Video = TPVPVideo>
double VideoStepToFirstPicture(BenchWindow& Stage, const std::string& Path, bool Hold) {
  Video V;
  V.FileName = Path;
  V.Placement = RelRect(0, 0, 1, 1);
  if (Hold) {
    if constexpr (OpensVideosAhead<Video>) {
      std::vector<platform::WorkAhead::Job> Jobs;
      if (auto Job = V.AheadJob(Stage.GetClientRect())) Jobs.push_back(std::move(*Job));
      Stage.DecodeAhead()->Want(std::move(Jobs));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  const auto Begin = Clock::now();
  V.Start(&Stage);
  V.Step();
  platform::MovieDevice* Device = Stage.VideoPlayer().Device();
  if (!Device || V.PlayState != 3) throw std::runtime_error("the video does not play: " + Path);
  // The panel's timer asks every millisecond at first; asked more often
  // here, the moment the picture is there is seen more exactly.
  while (!Device->Advance()) {
    if (Clock::now() - Begin > std::chrono::seconds(10)) throw std::runtime_error("no picture: " + Path);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const auto End = Clock::now();
  V.Stop();
  return std::chrono::duration<double>(End - Begin).count();
}

// The picture's step on a stage (first argument: 0 1920x1080, 1 3840x2160)
// with its cross-fade or without a transition (third argument 1 or 0):
// without anything before it (second argument 0) it is decoded in its step;
// after a 2 s object (1) it was decoded, and what it draws made, ahead.
void PictureStep(benchmark::State& State, const std::string Inputs::*Which) {
  const std::string* Path = &(*TheInputs.*Which);
  const auto Size = State.range(0);
  const bool Hold = State.range(1) != 0, Transition = State.range(2) != 0;
  BenchWindow Stage(StageWidths[Size], StageHeights[Size]);
  double Cpu = 0;
  for (auto _ : State) State.SetIterationTime(StepToFirstFrame(Stage, *Path, Hold, Transition, &Cpu));
  State.counters["cpu_ms"] = Cpu * 1e3 / static_cast<double>(State.iterations());
  State.SetLabel(std::to_string(StageWidths[Size]) + "x" + std::to_string(StageHeights[Size]) +
                 (Transition ? " cross-fade" : " at once") + (Hold ? ", after a 2 s object" : ""));
}
// How every step case is run: one step per repetition, timed by the case
// itself (from the step to its first frame), medians of 7.
void OneStepPerRepetition(benchmark::internal::Benchmark* B) {
  B->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly();
}
// How every decode case is run: wall time with the process's CPU time beside
// it, medians of 7.
void RepeatedDecodes(benchmark::internal::Benchmark* B) {
  B->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Repetitions(7)->ReportAggregatesOnly();
}

#ifdef LMO_HAVE_DECODE_AHEAD
const std::vector<std::int64_t> HoldCases = {0, 1};
#else
const std::vector<std::int64_t> HoldCases = {0};
#endif
BENCHMARK_CAPTURE(PictureStep, Jpeg, &Inputs::Jpeg)
    ->ArgsProduct({{0, 1}, HoldCases, {1, 0}})
    ->ArgNames({"size", "hold", "transition"})
    ->Apply(OneStepPerRepetition);
BENCHMARK_CAPTURE(PictureStep, Png, &Inputs::Png)
    ->ArgsProduct({{0, 1}, HoldCases, {1, 0}})
    ->ArgNames({"size", "hold", "transition"})
    ->Apply(OneStepPerRepetition);

// The video's start at 1920x1080, without anything before it (0) and after
// a 2 s object (1; a tree that does not open videos ahead just waits).
void VideoStep(benchmark::State& State) {
  const bool Hold = State.range(0) != 0;
  BenchWindow Stage(1920, 1080);
  for (auto _ : State) State.SetIterationTime(VideoStepToFirstPicture(Stage, TheInputs->Video, Hold));
  State.SetLabel(std::string("1920x1080") + (Hold ? ", after a 2 s object" : ""));
}
BENCHMARK(VideoStep)->ArgsProduct({HoldCases})->ArgNames({"hold"})->Apply(OneStepPerRepetition);

// The decoding part of the picture's step alone (read and decode the file).
void DecodeForStage(benchmark::State& State, const std::string& Path) {
  for (auto _ : State) {
    auto Picture = platform::LoadPictureFile(Path, platform::DecodeHints{StageW, StageH});
    benchmark::DoNotOptimize(Picture.get());
  }
}
void DecodeJpegForStage(benchmark::State& State) { DecodeForStage(State, TheInputs->Jpeg); }
void DecodePngForStage(benchmark::State& State) { DecodeForStage(State, TheInputs->Png); }
BENCHMARK(DecodeJpegForStage)->Apply(RepeatedDecodes);
BENCHMARK(DecodePngForStage)->Apply(RepeatedDecodes);

// libjpeg-turbo alone, reading the file, at the scale the picture's decoder
// chooses for the stage (into 32-bit pixels, as the decoder delivers them).
void LibjpegDecodeAtChosenScale(benchmark::State& State) {
  std::vector<std::uint8_t> Pixels;
  unsigned Width = 0, Height = 0;
  for (auto _ : State) {
    File In(std::fopen(TheInputs->Jpeg.c_str(), "rb"));
    jpeg_decompress_struct Info;
    jpeg_error_mgr Err;
    Info.err = jpeg_std_error(&Err);
    jpeg_create_decompress(&Info);
    jpeg_stdio_src(&Info, In.get());
    jpeg_read_header(&Info, TRUE);
    Info.out_color_space = JCS_EXT_BGRX;
    Info.scale_num = 3;  // 6000x4000 -> 2250x1500, the smallest eighth covering 1920x1080
    Info.scale_denom = 8;
    jpeg_start_decompress(&Info);
    Width = Info.output_width;
    Height = Info.output_height;
    const std::size_t Stride = std::size_t{Width} * 4;
    Pixels.resize(Stride * Height);
    while (Info.output_scanline < Info.output_height) {
      JSAMPROW Row = Pixels.data() + Stride * Info.output_scanline;
      jpeg_read_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_decompress(&Info);
    jpeg_destroy_decompress(&Info);
    benchmark::DoNotOptimize(Pixels.data());
  }
  State.counters["width"] = Width;
  State.counters["height"] = Height;
}
BENCHMARK(LibjpegDecodeAtChosenScale)->Apply(RepeatedDecodes);

#ifdef LMO_HAVE_VIPS
// libvips' thumbnail from the file, forced to exactly the stage's size (the
// picture is stretched the same way), written out to memory.
void VipsThumbnail(benchmark::State& State, const std::string Inputs::*Which) {
  const std::string* Path = &(*TheInputs.*Which);
  const auto Size = State.range(0);
  const int W = StageWidths[Size], H = StageHeights[Size];
  for (auto _ : State) {
    VipsImage* Out = nullptr;
    if (vips_thumbnail(Path->c_str(), &Out, W, "height", H, "size", VIPS_SIZE_FORCE, nullptr) != 0) {
      State.SkipWithError(vips_error_buffer());
      break;
    }
    std::size_t Bytes = 0;
    void* Pixels = vips_image_write_to_memory(Out, &Bytes);
    benchmark::DoNotOptimize(Pixels);
    if (vips_image_get_width(Out) != W || vips_image_get_height(Out) != H)
      State.SkipWithError("libvips made another size");
    g_free(Pixels);
    g_object_unref(Out);
  }
  State.SetLabel(std::to_string(W) + "x" + std::to_string(H));
}
BENCHMARK_CAPTURE(VipsThumbnail, Jpeg, &Inputs::Jpeg)->Arg(0)->Arg(1)->Apply(RepeatedDecodes);
BENCHMARK_CAPTURE(VipsThumbnail, Png, &Inputs::Png)->Arg(0)->Arg(1)->Apply(RepeatedDecodes);

// libvips decoding the whole PNG, the part of its thumbnail that the PNG's
// decode for the stage does.
void VipsPngDecode(benchmark::State& State) {
  for (auto _ : State) {
    VipsImage* Image = vips_image_new_from_file(TheInputs->Png.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (Image == nullptr) {
      State.SkipWithError(vips_error_buffer());
      break;
    }
    std::size_t Size = 0;
    void* Pixels = vips_image_write_to_memory(Image, &Size);
    benchmark::DoNotOptimize(Pixels);
    g_free(Pixels);
    g_object_unref(Image);
  }
}
BENCHMARK(VipsPngDecode)->Apply(RepeatedDecodes);
#endif

// ---- peak memory --------------------------------------------------------------

long StatusKiB(const char* Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  const std::string Key = std::string(Field) + ":";
  while (std::getline(Status, Line))
    if (Line.rfind(Key, 0) == 0) return std::strtol(Line.c_str() + Key.size(), nullptr, 10);
  return -1;
}

struct StepMemory {
  double HeapMiB;      // bytes in use at the peak, above those before the step
  double ResidentMiB;  // resident memory at the peak, above that before the step
};

// The high-water marks are reset before the step (the heap's by hand, the
// resident one through clear_refs 5) and read after it.
StepMemory PeakOfStep(BenchWindow& Stage, const std::string& Path) {
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long Resident = StatusKiB("VmRSS");
  const long long Heap = heap::Live.load();
  heap::Peak.store(Heap);
  StepToFirstFrame(Stage, Path);
  return StepMemory{(heap::Peak.load() - Heap) / 1048576.0, (StatusKiB("VmHWM") - Resident) / 1024.0};
}

void ReportPeakMemory() {
  BenchWindow Stage;
  const double Bitmap = StageW * StageH * 4 / 1048576.0;
  struct Case {
    const char* Name;
    const std::string& Path;
  };
  for (const Case& C : {Case{"JPEG 6000x4000", TheInputs->Jpeg}, Case{"PNG 4000x3000", TheInputs->Png}}) {
    std::int32_t W = 0, H = 0;
    {
      const auto Decoded = platform::LoadPictureFile(C.Path, platform::DecodeHints{StageW, StageH});
      W = Decoded->Width();
      H = Decoded->Height();
    }
    const double PictureMiB = double(W) * H * 4 / 1048576.0;
    const double FileMiB = std::filesystem::file_size(C.Path) / 1048576.0;
    const double Budget = PictureMiB + 2 * Bitmap;
    const StepMemory Peak = PeakOfStep(Stage, C.Path);
    std::printf(
        "%s: file %.1f MiB, decoded %dx%d = %.1f MiB; budget picture + target + source = %.1f MiB; "
        "peak in use during the step %.1f MiB (%.2f of the budget), resident %.1f MiB (%.2f)\n",
        C.Name, FileMiB, W, H, PictureMiB, Budget, Peak.HeapMiB, Peak.HeapMiB / Budget, Peak.ResidentMiB,
        Peak.ResidentMiB / Budget);
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef LMO_HAVE_VIPS
  if (VIPS_INIT(argv[0]) != 0) return 1;
  vips_cache_set_max(0);  // every iteration decodes afresh
#endif
  TheInputs.emplace();
  // Memory first, while no bitmap has been pooled yet.
  ReportPeakMemory();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TheInputs.reset();
#ifdef LMO_HAVE_VIPS
  vips_shutdown();
#endif
  return 0;
}
