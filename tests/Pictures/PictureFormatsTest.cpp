// The format table, the size limits and file loading.
#include "Platform/Pictures/DecoderSupport.h"
#include "Platform/Pictures/Picture.h"
#include "tests/Pictures/Encoders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace platform;
using picturetest::ByteVector;

// Root of the sample picture files, taken from the build definition LMO_CORPUS_DIR.
const std::filesystem::path Corpus = LMO_CORPUS_DIR;

TEST(PictureFormats, EveryExtensionOfTheTableIsRegistered) {
  const std::vector<std::string> Table = {
      "bmp", "rle", "dib", "msk", "ico", "wmf", "emf", "jpg", "jpeg", "jpe", "jfif", "tif", "tiff", "png",  "gif",
      "tga", "vst", "vda", "win", "icb", "eps", "pcx", "pcc", "scr",  "rla", "rpf",  "sgi", "rgb",  "rgba", "bw",
      "psd", "pdd", "ppm", "pgm", "pbm", "cel", "pic", "pcd", "cut",  "psp", "pfr",  "tub", "ged"};
  // The 43 names must each be registered, and the equal count rules out any extra registration.
  for (const std::string& E : Table) EXPECT_TRUE(ThePictureFormats().Has(E)) << E;
  EXPECT_EQ(ThePictureFormats().Extensions().size(), Table.size());
  // Lookup ignores case, while near names such as pnm or jpg2 and the empty name stay unknown.
  EXPECT_TRUE(ThePictureFormats().Has("JPG"));
  EXPECT_TRUE(ThePictureFormats().Has("TiFf"));
  for (const char* Other : {"pnm", "webp", "", "jpg2"}) EXPECT_FALSE(ThePictureFormats().Has(Other)) << Other;
}

TEST(PictureFormats, ExtensionOfTakesTheLastDotOfTheLastPathElement) {
  // Both slash kinds end a path element, so a dot in a folder name never counts; a trailing dot
  // gives an empty extension, and a leading dot counts as one.
  const std::pair<const char*, const char*> Cases[] = {{"Foto.JPG", "JPG"},
                                                       {"C:\\Bilder\\a.b\\Foto.tif", "tif"},
                                                       {"/x.y/name", ""},
                                                       {"archiv.tar.gz", "gz"},
                                                       {"noext", ""},
                                                       {"dir\\x.", ""},
                                                       {"C:\\Bilder.alt\\Bild", ""},
                                                       {".hidden", "hidden"}};
  for (const auto& [Name, Extension] : Cases) EXPECT_EQ(ExtensionOf(Name), Extension) << Name;
}

TEST(PictureFormats, SizeLimits) {
  struct Case {
    std::int64_t W, H;
    bool Ok;
  };
  // Each side must lie in 1 to 65535 and the area must not pass 8192 * 8192 = 67,108,864: 65535 x
  // 1024 = 67,107,840 passes, while 8192 x 8193 and 65535 x 65535 fail.
  const Case Cases[] = {{1, 1, true},      {65535, 1024, true}, {8192, 8192, true},
                        {0, 10, false},    {10, -1, false},     {65536, 1, false},
                        {1, 65536, false}, {8192, 8193, false}, {65535, 65535, false}};
  for (const Case& C : Cases) {
    if (C.Ok) EXPECT_NO_THROW(CheckPictureSize(C.W, C.H)) << C.W << "x" << C.H;
    else EXPECT_THROW(CheckPictureSize(C.W, C.H), PictureError) << C.W << "x" << C.H;
  }
}

TEST(PictureFormats, UnknownExtensionAndEmptyDataFailCleanly) {
  const ByteVector Jpeg = picturetest::WriteGradientJpeg(16, 16);
  EXPECT_THROW(DecodePicture("pnm", Jpeg), PictureError);
  EXPECT_THROW(DecodePicture("", Jpeg), PictureError);
  // Empty data must raise PictureError in every registered decoder rather than crash or return a
  // picture.
  for (const std::string& E : ThePictureFormats().Extensions()) EXPECT_THROW(DecodePicture(E, {}), PictureError) << E;
}

// The extension decides; nothing guesses from the content.
TEST(PictureFormats, ContentIsNeverSniffed) {
  const ByteVector Jpeg = picturetest::WriteGradientJpeg(16, 16);
  ASSERT_NO_THROW(DecodePicture("jpg", Jpeg));
  // A valid JPEG given any other extension must be refused, since the decoder is chosen by name
  // alone.
  for (const char* Other : {"png", "gif", "tif", "bmp", "tga", "pcx", "psd", "sgi", "ppm"})
    EXPECT_THROW(DecodePicture(Other, Jpeg), PictureError) << Other;
  // A valid PNG from the corpus checks the same refusal in the other direction.
  const ByteVector Png = picturetest::ReadFile((Corpus / "png/pngsuite/basn2c08.png").string());
  EXPECT_THROW(DecodePicture("jpg", Png), PictureError);
  EXPECT_THROW(DecodePicture("bmp", Png), PictureError);
}

TEST(PictureFormats, RareFormatsRefuseGarbage) {
  // Whether or not the rare decoders are built in, garbage is no picture.
  const ByteVector Garbage(64, 0x5A);
  for (const char* E : {"wmf", "emf", "eps", "cel", "pic", "psp", "pfr", "tub", "ged"})
    EXPECT_THROW(DecodePicture(E, Garbage), PictureError) << E;
}

TEST(PictureFormats, LoadPictureFileReadsTheFileOnceByItsExtension) {
  const auto Dir = std::filesystem::temp_directory_path() / "lmo_pictures_load";
  std::filesystem::create_directories(Dir);
  const ByteVector Jpeg = picturetest::WriteGradientJpeg(40, 30);
  picturetest::WriteFile((Dir / "FOTO.JPG").string(), Jpeg);
  // Same JPEG bytes under a png name, so only the extension can make this load fail.
  picturetest::WriteFile((Dir / "foto.png").string(), Jpeg);  // JPEG data behind a png name
  auto Pic = LoadPictureFile((Dir / "FOTO.JPG").string());
  EXPECT_EQ(Pic->Width(), 40);
  EXPECT_EQ(Pic->Height(), 30);
  EXPECT_THROW(LoadPictureFile((Dir / "foto.png").string()), PictureError);
  EXPECT_THROW(LoadPictureFile((Dir / "missing.jpg").string()), PictureError);
  // The temporary folder itself has no extension and is not a file, so it must be refused too.
  EXPECT_THROW(LoadPictureFile(Dir.string()), PictureError);  // a folder, no extension
  std::filesystem::remove_all(Dir);
}

// A file that names a larger picture than the limits is refused from its
// header; with a small memory budget (as the fuzzers run) even pictures
// below the fixed limits are refused rather than allocated.
TEST(PictureFormats, OversizedHeadersAreRefused) {
  // 40000 x 40000 in the header, no pixel data.
  ByteVector Tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x9C, 0x40, 0x9C, 24, 0};
  // The header alone must be refused; there is no pixel data to read.
  EXPECT_THROW(DecodePicture("tga", Tga), PictureError);
  ByteVector Psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x9C, 0x40, 0, 0, 0x9C, 0x40, 0, 8, 0, 3};
  EXPECT_THROW(DecodePicture("psd", Psd), PictureError);

  const ByteVector Jpeg = picturetest::WriteGradientJpeg(1200, 1000);
  const std::size_t Saved = PictureMemoryBudget();
  // 1,200,000 pixels exceed a 1,048,576-byte budget even at one byte per pixel, so the decode is
  // refused; the saved budget is restored before the same data must decode again.
  SetPictureMemoryBudget(1u << 20);
  EXPECT_THROW(DecodePicture("jpg", Jpeg), PictureError);
  SetPictureMemoryBudget(Saved);
  EXPECT_NO_THROW(DecodePicture("jpg", Jpeg));
}

// Every alias extension reads the same file as its family's main extension.
TEST(PictureFormats, AliasExtensionsDecodeLikeTheirFamily) {
  // Each corpus file is decoded under its own extension, then under each alias, and the pixels
  // must match exactly.
  const std::pair<const char*, std::vector<const char*>> Families[] = {
      {"jpeg/libjpeg-turbo/testorig.jpg", {"jpe", "jfif", "jpeg"}},
      {"bmp/bmpsuite/g/pal8rle.bmp", {"rle", "dib", "msk"}},
      {"tga/pillow/common/200x32_rgba_bl_rle.tga", {"vst", "vda", "win", "icb"}},
      {"pcx/sdl_image/sample.pcx", {"pcc", "scr"}},
      {"sgi/pillow/transparent.sgi", {"rgba", "rgb", "bw"}},
      {"rla/openimageio/ginsu_rgb_nc8.rla", {"rpf"}},
      {"psd/pillow/rgba.psd", {"pdd"}},
      {"tiff/libtiff/rgb-3c-8b.tiff", {"tif"}},
  };
  for (const auto& [File, Aliases] : Families) {
    const ByteVector Data = picturetest::ReadFile((Corpus / File).string());
    const auto Main = DecodePicture(ExtensionOf(File), Data);
    for (const char* Alias : Aliases) {
      SCOPED_TRACE(std::string(File) + " as ." + Alias);
      const auto Other = DecodePicture(Alias, Data);
      // Only the alias result is checked for a raster before its pixels are compared.
      ASSERT_NE(Other->Raster(), nullptr);
      EXPECT_EQ(Other->Raster()->Pixels, Main->Raster()->Pixels);
    }
  }
}

}  // namespace
