#pragma once
// The player window's video panel: a black panel without bevel, drawn above
// the stage and hidden while no video plays. The video object moves it over
// its pixel rectangle, opens its file and plays it. The panel's timer takes
// each picture when it is due and reports the end of playback once, on the
// UI thread between slide steps.
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "Platform/App/Control.h"
#include "Platform/App/Timer.h"

namespace platform {
class MovieDevice;
class PreparedMovie;
}  // namespace platform

class TMoviePanel : public platform::Panel {
public:
  explicit TMoviePanel(platform::Control* Parent = nullptr);
  ~TMoviePanel() override;

  // The file to play; written before Open.
  std::string Filename;
  // Playback has reached its end, or the file turned out unplayable.
  std::function<void(TMoviePanel* Sender)> OnMovieEnd;

  virtual void DoMovieEnd();
  // Closes what was open, then opens Filename for pictures of the panel's
  // size; false when the file cannot be played.
  virtual bool Open();
  // As Open, with Filename opened ahead (Prepared), or the error opening it
  // ahead raised (Failed): false in exactly the cases Open gives false.
  bool Open(std::unique_ptr<platform::PreparedMovie> Prepared, std::exception_ptr Failed);
  // Plays from where playing stood (from the beginning after Stop).
  virtual void Play();
  // Holds the picture and the position.
  virtual void Pause();
  // Halts; the next Play starts from the beginning.
  virtual void Stop();
  virtual void Close();

  // The playing device, or null while nothing is open (tests look at it).
  platform::MovieDevice* Device() { return Device_.get(); }

  void Render(const platform::PixelView& Screen, TPoint Origin, const TRect& Clip) override;

private:
  void TimerTick();
  void Schedule();

  std::unique_ptr<platform::MovieDevice> Device_;
  platform::Timer Timer_;
  bool EndReported_ = false;
};
