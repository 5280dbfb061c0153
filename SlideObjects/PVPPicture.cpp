/*
 * Keeps the picture object's stored settings. It copies them between objects and writes and reads
 * them in a fixed order after the visible base's data. It also reports its one media file name for
 * export and rewrites it when files are moved or copied.
 */
#include "SlideObjects/PVPPicture.h"

#include "CKS/CKSStream.h"
#include "PluginEngine/PluginLists.h"
#include "SlideObjects/SlideObjectSupport.h"

TPluginClassRef DefaultPictureTransitionClass() { return PluginRegistry.FindPlugin("TTPRandomTransition"); }

TPVPPicture::TPVPPicture() : TransitionClass(DefaultPictureTransitionClass()) {}

TPVPPicture::~TPVPPicture() { Finish(); }

void TPVPPicture::Assign(const TPlugin* Source) {
  TDavazozavVisiblePlugin::Assign(Source);
  if (const auto* S = dynamic_cast<const TPVPPicture*>(Source)) {
    TransitionClass = S->TransitionClass;
    TransitionClassNameRead = S->TransitionClassNameRead;
    FileName = S->FileName;
    FillBackground = S->FillBackground;
    FillColor = S->FillColor;
    Picture = S->Picture;
  }
}

void TPVPPicture::SaveToStream(TCKSStream& Stream) {
  TDavazozavVisiblePlugin::SaveToStream(Stream);
  Stream.WriteString(FileName);
  // The order of these writes must match LoadFromStream's reads field for field.
  Stream.WriteString(TransitionClass ? std::string(TransitionClass->ClassName()) : std::string());
  Stream.WriteBoolean(FillBackground);
  AsWinTypes(Stream).WriteColor(FillColor);
}

void TPVPPicture::LoadFromStream(TCKSStream& Stream) {
  TDavazozavVisiblePlugin::LoadFromStream(Stream);
  FileName = Stream.ReadString();
  TransitionClassNameRead = Stream.ReadString();
  // The raw name is kept even when no class is found; only the resolved class is written back.
  TransitionClass = FindPluginOrNone(TransitionClassNameRead);
  FillBackground = Stream.ReadBoolean();
  FillColor = AsWinTypes(Stream).ReadColor();
}

std::vector<std::string> TPVPPicture::UsedFilenames() const {
  // An empty name counts as no file, so nothing is offered for copying.
  if (FileName.empty()) return {};
  return {FileName};
}

void TPVPPicture::MoveFilesTo(const std::string& Folder) { FileName = MovedFileName(FileName, Folder); }

void TPVPPicture::FileCopiedAs(const std::string& OldName, const std::string& NewName) {
  // Only the name equal to OldName is rewritten; any other name is left as it stands.
  if (FileName == OldName) FileName = CopiedFileName(FileName, NewName);
}
