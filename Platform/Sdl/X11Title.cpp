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

}  // namespace platform
