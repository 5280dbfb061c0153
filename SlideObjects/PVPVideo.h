#pragma once
// A video file played in the window's video panel over the object's placement.
#include <memory>
#include <optional>

#include "Platform/Core/WorkAhead.h"
#include "SlideObjects/VisiblePlugin.h"

#include "CommonImplementations/Bitmap32.h"

class TPVPVideoClass : public TDavazozavVisiblePlugin::TMetaClass {
public:
  std::string ThumbnailResourceName() const override { return "PVPVideo"; }
};

class TPVPVideo : public TDavazozavVisiblePlugin {
  LMO_PLUGIN_WITH_CLASS(TPVPVideo, TDavazozavVisiblePlugin, TPVPVideoClass)
public:
  ~TPVPVideo() override;

  void Assign(const TPlugin* Source) override;
  void SaveToStream(TCKSStream& Stream) override;
  void LoadFromStream(TCKSStream& Stream) override;
  std::string OptionsFrameClassName() const override { return "TPVPVideoFrame"; }
  std::string DisplayName() const override { return StoredFileNamePart(FileName); }
  std::string InsertCaption() const override {
    return "Video einf\xFC"
           "gen (aus Datei)";
  }
  bool IsPositionable() const override { return true; }
  std::vector<std::string> UsedFilenames() const override;
  void MoveFilesTo(const std::string& Folder) override;
  void FileCopiedAs(const std::string& OldName, const std::string& NewName) override;

  // Never drawn into the stage: the video shows in the window's panel.
  void Paint(platform::Canvas& Canvas, const TRect& ObjectRect, const TRect& StageRect) override;
  void ReleaseResources() override;
  virtual void FreePreview();

  // At run time: the video plays in the window's video panel over the
  // object's rectangle; the object is done when the video has ended, or at
  // once when it cannot be played.
  void Start(PlayerWindow* Form) override;
  void Step() override;
  void Stop() override;
  void DoPause() override;
  void DoResume() override;

  void SetFileName(const std::string& Value);
  // What Start on a stage of this size will open, as work for the
  // decode-ahead: the file opened for the current clock's kind of device at
  // the panel's size and decoded up to its first picture, captured by
  // value. Nothing when the file does not exist.
  std::optional<platform::WorkAhead::Job> AheadJob(const TRect& Stage) const;

  std::string FileName;  // stored
  bool StartPending = false;
  std::uint8_t PlayState = 0;  // 0 not opened, 1 opened, 2 failed, 3 playing
  // A still of the video for the authoring side; the player never makes one.
  std::unique_ptr<TBitmap32> Preview;

private:
  void MovieEnded();
};
