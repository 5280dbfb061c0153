/*
 * Registers SDL as the display factory: it is available when SDL video can start, and opening
 * builds an SdlBackend at the given placement.
 */
#include "Platform/App/Application.h"
#include "Platform/Sdl/SdlBackend.h"

namespace platform {

void InstallSdlDisplay() {
  DisplayFactory Factory;
  Factory.Available = [] { return SdlBackend::VideoAvailable(); };
  Factory.Open = [](const WindowPlacement& Placement) -> std::unique_ptr<Backend> {
    return std::make_unique<SdlBackend>(Placement);
  };
  Application::Instance().InstallDisplayFactory(std::move(Factory));
}

}  // namespace platform
