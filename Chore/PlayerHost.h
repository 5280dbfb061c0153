#pragma once
// The player's user interface for the run: the desktop's file chooser, the
// message box and the player window; and the program body of lmoplayer.
#include <stdexcept>
#include <string>

#include "Chore/PlayerOptions.h"
#include "Chore/StartPlayer.h"

// No file chooser can be shown here (no display, no portal, no chooser
// program).
class ENoFileChooser : public std::runtime_error {
public:
  ENoFileChooser() : std::runtime_error("no file chooser available") {}
};

// The program's title, also the application's name (UTF-8).
extern const char* const PlayerTitle;

class TDesktopPlayerHost : public TPlayerHost {
public:
  explicit TDesktopPlayerHost(const TShowSettings& Settings = {}, const TWindowSettings& Window = {})
      : Settings_(Settings), Window_(Window) {}
  // Throws ENoFileChooser when no chooser can be shown.
  std::string SelectPresentationFile() override;
  void ShowMessage(const std::string& Text) override;
  void ShowPlayerWindow(TSlides& Slides) override;
  // A message was shown (the chosen file was not found).
  bool MessageShown() const { return MessageShown_; }
  // The file the open dialog returned, or empty.
  const std::string& ChosenFile() const { return Chosen_; }

private:
  TShowSettings Settings_;
  TWindowSettings Window_;
  bool MessageShown_ = false;
  std::string Chosen_;
};

// Creates the player window as KivoSlideShowPlayerForm, plays Slides with
// Settings until the window closes, stops the current object while the
// window still exists and frees the window (also on error).
void ShowPlayerWindow(TSlides& Slides, const TShowSettings& Settings = {});
// The same in a window the caller made (and frees after): Window is the
// running show's player window until it closes.
class TKivoSlideShowPlayerForm;
void PlayInWindow(TKivoSlideShowPlayerForm& Window, TSlides& Slides);

// The program body after module initialisation: the title, the file, the
// display, the show. Answers the exit status (PlayerExit): 0 when the user or
// --once ended the show (or the open dialog was cancelled), 2 for a --start
// beyond the last slide or no file and no chooser, 65 when the file is not a
// presentation, 66 when it is missing or unreadable, 69 without a display,
// 70 when showing failed.
int RunPresentationPlayer(const TPlayerOptions& Options);
