// Kept apart from the rest of the SDL backend: the X11 headers define macros
// (None, Status, Bool) that clash with ordinary names.
#include "Platform/Sdl/X11Title.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace platform {

void SetLegacyX11Title(SDL_Window* Window, const std::string& Title) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!Window) return;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return;
  Display* X = Info.info.x11.display;
  char* Text = const_cast<char*>(Title.c_str());
  XTextProperty Property;
  if (Xutf8TextListToTextProperty(X, &Text, 1, XUTF8StringStyle, &Property) != 0) return;
  XSetWMName(X, Info.info.x11.window, &Property);
  XSetWMIconName(X, Info.info.x11.window, &Property);
  XFree(Property.value);
  XFlush(X);
#else
  (void)Window;
  (void)Title;
#endif
}

bool X11WindowManagerRuns(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!Window) return true;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return true;
  Display* X = Info.info.x11.display;
  const Atom Check = XInternAtom(X, "_NET_SUPPORTING_WM_CHECK", True);
  if (Check == 0) return false;  // no client ever named it: no manager
  // The root names the manager's check window, which names itself: a stale
  // property of a manager that has gone names a window that is gone.
  auto CheckWindowOf = [&](::Window Of) -> ::Window {
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    ::Window Found = 0;
    if (XGetWindowProperty(X, Of, Check, 0, 1, False, XA_WINDOW, &Type, &Format, &Count, &After, &Data) == Success &&
        Data && Type == XA_WINDOW && Format == 32 && Count == 1)
      Found = *reinterpret_cast<::Window*>(Data);
    if (Data) XFree(Data);
    return Found;
  };
  // A check window that has gone makes the second lookup fail with BadWindow;
  // Xlib's default handler would end the program.
  XSync(X, False);
  auto* const Previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const ::Window Manager = CheckWindowOf(DefaultRootWindow(X));
  const bool Runs = Manager != 0 && CheckWindowOf(Manager) == Manager;
  XSync(X, False);
  XSetErrorHandler(Previous);
  return Runs;
#else
  (void)Window;
  return true;
#endif
}

}  // namespace platform
