/*
 * Runs a show on an offscreen display. The constructor seeds the random generator and installs the
 * backend, and the destructor removes it. Play hooks the run limit to stop and close the window,
 * and a guard undoes the hook and destroys the window however playing ends.
 */
#include "Chore/OffscreenShow.h"

#include <memory>

#include "Chore/KivoSlideShowPlayerForm.h"
#include "Chore/PlayerHost.h"
#include "Platform/App/Application.h"
#include "Platform/Core/Random.h"

TOffscreenShow::TOffscreenShow(std::int32_t Width, std::int32_t Height, std::uint64_t Seed) {
  platform::ProgramRandom().Seed(Seed);
  auto Owned = std::make_unique<platform::OffscreenBackend>(Clock_, Width, Height);
  // After SetBackend the application owns the backend, and Screen_ only points at it.
  Screen_ = Owned.get();
  // Frames are handed to OnFrame as they come; keeping them all would grow
  // without bound on a long show.
  Screen_->KeepFrames = false;
  platform::Application::Instance().SetBackend(std::move(Owned));
}

TOffscreenShow::~TOffscreenShow() { platform::Application::Instance().SetBackend(nullptr); }

std::uint64_t TOffscreenShow::Play(TSlides& Slides, std::uint64_t Until, const std::function<void()>& AtRunLimit) {
  platform::Application& App = platform::Application::Instance();
  Screen_->SetRunLimit(Until);
  App.OnRunLimit = [this, &AtRunLimit] {
    if (AtRunLimit) AtRunLimit();
    if (Window_) Window_->StopAndClose();
  };
  // The guard clears OnRunLimit when Play exits, even on an exception, because the hook captures
  // AtRunLimit by reference.
  struct DropLimit {
    platform::Application& App;
    std::unique_ptr<TKivoSlideShowPlayerForm>& Window;
    ~DropLimit() {
      App.OnRunLimit = nullptr;
      Window.reset();
    }
  } Dropping{App, Window_};
  Window_ = std::make_unique<TKivoSlideShowPlayerForm>();
  PlayInWindow(*Window_, Slides);
  return Clock_.Elapsed();
}
