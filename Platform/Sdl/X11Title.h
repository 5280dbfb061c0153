#pragma once
// The window's legacy X11 name (WM_NAME, WM_ICON_NAME) as UTF-8. SDL writes
// the UTF-8 title there typed as Latin-1 text, so window lists that read the
// legacy name show "PrÃ¤sentation"; this rewrites both as UTF8_STRING.
// Nothing happens on other window systems.
#include <string>

struct SDL_Window;

namespace platform {

void SetLegacyX11Title(SDL_Window* Window, const std::string& Title);

// Whether the window's X11 screen has a window manager (one that announces
// itself, as every current one does). True on other window systems.
bool X11WindowManagerRuns(SDL_Window* Window);

}  // namespace platform
