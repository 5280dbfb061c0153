/* Watches one pixel of the X screen and prints, one line each, the time in
 * milliseconds (CLOCK_MONOTONIC) at which it changed and its new value, until
 * SECONDS have passed. Polls every half millisecond.
 *   screen-watch X Y SECONDS */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double NowMs(void) {
  struct timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return T.tv_sec * 1000.0 + T.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: screen-watch X Y SECONDS\n");
    return 2;
  }
  Display* D = XOpenDisplay(NULL);
  if (!D) {
    fprintf(stderr, "screen-watch: no display\n");
    return 1;
  }
  const int X = atoi(argv[1]), Y = atoi(argv[2]);
  const double End = NowMs() + atof(argv[3]) * 1000.0;
  const Window Root = DefaultRootWindow(D);
  unsigned long Last = ~0UL;
  const struct timespec Pause = {0, 500000};
  while (NowMs() < End) {
    XImage* I = XGetImage(D, Root, X, Y, 1, 1, AllPlanes, ZPixmap);
    if (I) {
      const unsigned long P = XGetPixel(I, 0, 0) & 0xFFFFFF;
      XDestroyImage(I);
      if (P != Last) {
        printf("%.1f %06lx\n", NowMs(), P);
        fflush(stdout);
        Last = P;
      }
    }
    nanosleep(&Pause, NULL);
  }
  XCloseDisplay(D);
  return 0;
}
