// Watches the X server's screen while a program runs, to time what a viewer
// sees rather than what the program computes.
//
//   screen-probe launch X Y RRGGBB TOLERANCE -- COMMAND [ARGS...]
//     Starts COMMAND and prints the milliseconds until the screen pixel at
//     (X, Y) shows the colour RRGGBB (each channel within TOLERANCE); then
//     ends COMMAND. Exit status 1 when the colour does not appear in 20 s.
//
//   screen-probe frames X Y RRGGBB TOLERANCE LINES MILLISECONDS -- COMMAND [ARGS...]
//     Starts COMMAND, waits until (X, Y) shows RRGGBB (the picture before the
//     transition), then samples LINES full-width rows spread evenly over the
//     screen for MILLISECONDS and prints one line per change of the sampled
//     rows: the milliseconds since the previous change (the first line: since
//     the picture appeared). A transition step that reaches the screen shows
//     up as one change; changes closer than 3 ms count as one.
//
// The screen is read with XGetImage on the root window, as often as the
// server answers (a short sleep between reads leaves the cores to the
// program measured).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Colour {
  int R = 0, G = 0, B = 0;
};

Colour ParseColour(const char* Hex) {
  const unsigned long V = std::strtoul(Hex, nullptr, 16);
  return Colour{static_cast<int>((V >> 16) & 0xFF), static_cast<int>((V >> 8) & 0xFF), static_cast<int>(V & 0xFF)};
}

Colour PixelAt(Display* D, Window Root, int X, int Y) {
  XImage* Image = XGetImage(D, Root, X, Y, 1, 1, AllPlanes, ZPixmap);
  if (!Image) return {};
  const unsigned long P = XGetPixel(Image, 0, 0);
  XDestroyImage(Image);
  return Colour{static_cast<int>((P >> 16) & 0xFF), static_cast<int>((P >> 8) & 0xFF), static_cast<int>(P & 0xFF)};
}

bool Near(const Colour& A, const Colour& B, int Tolerance) {
  return std::abs(A.R - B.R) <= Tolerance && std::abs(A.G - B.G) <= Tolerance && std::abs(A.B - B.B) <= Tolerance;
}

pid_t Start(char** Command) {
  const pid_t Child = fork();
  if (Child == 0) {
    execvp(Command[0], Command);
    std::perror(Command[0]);
    _exit(127);
  }
  return Child;
}

void Stop(pid_t Child) {
  kill(Child, SIGTERM);
  for (int I = 0; I < 200; ++I) {
    if (waitpid(Child, nullptr, WNOHANG) == Child) return;
    usleep(10000);
  }
  kill(Child, SIGKILL);
  waitpid(Child, nullptr, 0);
}

// Waits for the colour; the milliseconds from Since, or a negative number.
double WaitForColour(Display* D, Window Root, int X, int Y, const Colour& Want, int Tolerance, double Since,
                     pid_t Child) {
  while (NowMs() - Since < 20000) {
    if (Near(PixelAt(D, Root, X, Y), Want, Tolerance)) return NowMs() - Since;
    if (waitpid(Child, nullptr, WNOHANG) == Child) return -1;
    usleep(200);
  }
  return -1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: screen-probe launch X Y RRGGBB TOLERANCE -- COMMAND...\n"
               "       screen-probe frames X Y RRGGBB TOLERANCE LINES MILLISECONDS -- COMMAND...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string Mode = argv[1];
  int Dash = 0;
  for (int I = 2; I < argc; ++I)
    if (std::strcmp(argv[I], "--") == 0) {
      Dash = I;
      break;
    }
  if (!Dash || Dash + 1 >= argc) return Usage();
  const int Fixed = Mode == "launch" ? 4 : Mode == "frames" ? 6 : -1;
  if (Fixed < 0 || Dash != 2 + Fixed) return Usage();
  const int X = std::atoi(argv[2]), Y = std::atoi(argv[3]);
  const Colour Want = ParseColour(argv[4]);
  const int Tolerance = std::atoi(argv[5]);

  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fprintf(stderr, "screen-probe: no display\n");
    return 2;
  }
  const Window Root = DefaultRootWindow(D);
  XWindowAttributes Attributes;
  XGetWindowAttributes(D, Root, &Attributes);

  const double Launched = NowMs();
  const pid_t Child = Start(argv + Dash + 1);
  const double Shown = WaitForColour(D, Root, X, Y, Want, Tolerance, Launched, Child);
  if (Shown < 0) {
    std::fprintf(stderr, "screen-probe: the colour did not appear\n");
    Stop(Child);
    return 1;
  }
  if (Mode == "launch") {
    std::printf("%.1f\n", Shown);
    Stop(Child);
    XCloseDisplay(D);
    return 0;
  }

  const int Lines = std::max(1, std::atoi(argv[6]));
  const double Span = std::atof(argv[7]);
  const int Width = Attributes.width;
  std::vector<std::vector<char>> Last(Lines);
  auto Sample = [&](int Line) {
    const int Row = (Attributes.height * (2 * Line + 1)) / (2 * Lines);
    XImage* Image = XGetImage(D, Root, 0, Row, Width, 1, AllPlanes, ZPixmap);
    std::vector<char> Bytes;
    if (Image) {
      Bytes.assign(Image->data, Image->data + Image->bytes_per_line);
      XDestroyImage(Image);
    }
    return Bytes;
  };
  for (int L = 0; L < Lines; ++L) Last[L] = Sample(L);
  const double Begin = NowMs();
  double Previous = Begin;
  while (NowMs() - Begin < Span) {
    bool Changed = false;
    for (int L = 0; L < Lines; ++L) {
      std::vector<char> Now = Sample(L);
      if (Now != Last[L]) {
        Changed = true;
        Last[L] = std::move(Now);
      }
    }
    // Changes less than 3 ms after the previous one belong to the same
    // frame (a frame presented as several rectangles may be read half-way).
    if (Changed && NowMs() - Previous >= 3) {
      const double T = NowMs();
      std::printf("%.2f\n", T - Previous);
      Previous = T;
    }
    usleep(200);
  }
  Stop(Child);
  XCloseDisplay(D);
  return 0;
}
