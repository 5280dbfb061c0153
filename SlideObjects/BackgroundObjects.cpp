/*
 * Copies and streams the stored fields of the slide background and the colour rectangle, on top of
 * what the visible slide-object base copies and streams. Each payload is the base part first, then
 * the class's own fields in a fixed order, and loading must read them back in that same order.
 */
#include "SlideObjects/BackgroundObjects.h"

#include "CKS/CKSStream.h"
#include "SlideObjects/SlideObjectSupport.h"

// Finish runs Stop and ReleaseResources while the object is still a TPVPBackground; the base
// destructor's own call then returns at once.
TPVPBackground::~TPVPBackground() { Finish(); }

void TPVPBackground::Assign(const TPlugin* Source) {
  TDavazozavVisiblePlugin::Assign(Source);
  // A source of another kind still gets the base part copied; only the background's own fields are
  // skipped.
  if (const auto* S = dynamic_cast<const TPVPBackground*>(Source)) {
    FillMode = S->FillMode;
    BackgroundColor = S->BackgroundColor;
  }
}

void TPVPBackground::SaveToStream(TCKSStream& Stream) {
  TDavazozavVisiblePlugin::SaveToStream(Stream);
  // FillMode byte, then the colour: LoadFromStream reads in this order, so both must change
  // together.
  Stream.WriteByte(FillMode);
  AsWinTypes(Stream).WriteColor(BackgroundColor);
}

void TPVPBackground::LoadFromStream(TCKSStream& Stream) {
  TDavazozavVisiblePlugin::LoadFromStream(Stream);
  FillMode = Stream.ReadByte();
  BackgroundColor = AsWinTypes(Stream).ReadColor();
}

TPVPColorRect::~TPVPColorRect() { Finish(); }

void TPVPColorRect::Assign(const TPlugin* Source) {
  TDavazozavVisiblePlugin::Assign(Source);
  if (const auto* S = dynamic_cast<const TPVPColorRect*>(Source)) RectColor = S->RectColor;
}

void TPVPColorRect::SaveToStream(TCKSStream& Stream) {
  TDavazozavVisiblePlugin::SaveToStream(Stream);
  AsWinTypes(Stream).WriteColor(RectColor);
}

void TPVPColorRect::LoadFromStream(TCKSStream& Stream) {
  TDavazozavVisiblePlugin::LoadFromStream(Stream);
  RectColor = AsWinTypes(Stream).ReadColor();
}
