/*
 * Keeps the authoring side of the video object: copying, storing only the file name, following
 * file moves and copies, and dropping the preview still when the file changes or resources are
 * released.
 */
#include "SlideObjects/PVPVideo.h"

#include "CKS/CKSStream.h"
#include "CommonImplementations/Bitmap32.h"
#include "SlideObjects/SlideObjectSupport.h"

TPVPVideo::~TPVPVideo() { Finish(); }

void TPVPVideo::Assign(const TPlugin* Source) {
  TDavazozavVisiblePlugin::Assign(Source);
  if (const auto* S = dynamic_cast<const TPVPVideo*>(Source)) {
    FileName = S->FileName;
    // The run-time play state is copied along with the file name.
    StartPending = S->StartPending;
    PlayState = S->PlayState;
    // The preview is cleared first, so copying from a source without a preview leaves none;
    // otherwise a separate bitmap is made.
    Preview.reset();
    if (S->Preview) {
      Preview = std::make_unique<TBitmap32>();
      Preview->Assign(S->Preview.get());
    }
  }
}

void TPVPVideo::SaveToStream(TCKSStream& Stream) {
  TDavazozavVisiblePlugin::SaveToStream(Stream);
  // Only FileName is stored beyond the base data.
  Stream.WriteString(FileName);
}

void TPVPVideo::LoadFromStream(TCKSStream& Stream) {
  TDavazozavVisiblePlugin::LoadFromStream(Stream);
  FileName = Stream.ReadString();
}

std::vector<std::string> TPVPVideo::UsedFilenames() const {
  if (FileName.empty()) return {};
  return {FileName};
}

void TPVPVideo::MoveFilesTo(const std::string& Folder) { FileName = MovedFileName(FileName, Folder); }

void TPVPVideo::FileCopiedAs(const std::string& OldName, const std::string& NewName) {
  // Only a matching name is renamed.
  if (FileName == OldName) FileName = CopiedFileName(FileName, NewName);
}

void TPVPVideo::SetFileName(const std::string& Value) {
  // Setting the same name keeps the preview and cache and sends no change notification.
  if (Value == FileName) return;
  FileName = Value;
  FreePreview();
  FreeCache();
  DoChange(true);
}

void TPVPVideo::ReleaseResources() {
  TDavazozavVisiblePlugin::ReleaseResources();
  FreePreview();
}

void TPVPVideo::FreePreview() { Preview.reset(); }
