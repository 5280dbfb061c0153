// Loading modules of our own on first use: a missing, broken or incomplete
// module is a clear ModuleError (the same on every later use), a good one
// hands out its entry points.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Platform/Core/Module.h"
#include "tests/Support/TempFolder.h"

namespace {

// A shared library that is surely loaded: the one holding cos.
std::string MathLibrary() {
  Dl_info Info{};
  double (*Cos)(double) = &std::cos;
  if (!dladdr(reinterpret_cast<void*>(Cos), &Info) || !Info.dli_fname) return {};
  return Info.dli_fname;
}

class ModuleTest : public ::testing::Test {
protected:
  void SetUp() override { ::setenv("LMO_MODULE_DIR", Folder.Path().c_str(), 1); }
  void TearDown() override { ::unsetenv("LMO_MODULE_DIR"); }
  TempFolder Folder;
};

TEST_F(ModuleTest, FailuresNameTheModuleAndWhy) {
  std::ofstream(Folder / "lmo-test-broken.so") << "not a library";
  std::filesystem::copy_file(MathLibrary(), Folder / "lmo-test-noentry.so");
  struct Case {
    const char* File;
    const char* Entry;
    std::vector<std::string> Said;
  };
  const Case Cases[] = {
      {"lmo-test-absent.so", "entry", {"module lmo-test-absent.so not found", Folder.Path()}},
      {"lmo-test-broken.so", "entry", {"module lmo-test-broken.so cannot be loaded", "lmo-test-broken.so"}},
      {"lmo-test-noentry.so", "lmo_no_such_entry", {"module lmo-test-noentry.so cannot be used", "lmo_no_such_entry"}},
  };
  for (const Case& C : Cases) {
    std::string First;
    try {
      platform::ModuleEntry(C.File, C.Entry);
      ADD_FAILURE() << C.File << " loaded";
    } catch (const platform::ModuleError& Error) {
      First = Error.what();
    }
    for (const std::string& Part : C.Said) EXPECT_NE(First.find(Part), std::string::npos) << First;
    // The second use gives the same answer, also once the file appeared.
    if (std::string(C.File) == "lmo-test-absent.so") std::ofstream(Folder / C.File) << "";
    if (std::string(C.File) != "lmo-test-noentry.so") {
      try {
        platform::ModuleEntry(C.File, C.Entry);
        ADD_FAILURE() << C.File << " loaded the second time";
      } catch (const platform::ModuleError& Error) {
        EXPECT_EQ(First, Error.what());
      }
    }
  }
}

TEST_F(ModuleTest, AGoodModuleHandsOutItsEntryPointsAndStaysLoaded) {
  std::filesystem::copy_file(MathLibrary(), Folder / "lmo-test-math.so");
  void* Cos = platform::ModuleEntry("lmo-test-math.so", "cos");
  ASSERT_NE(Cos, nullptr);
  EXPECT_EQ(reinterpret_cast<double (*)(double)>(Cos)(0.0), 1.0);
  EXPECT_EQ(platform::ModuleEntry("lmo-test-math.so", "cos"), Cos);
  // The handle's end does not unmap what was handed out.
  {
    platform::LoadedModule Module(Folder / "lmo-test-math.so");
    platform::LoadedModule Moved(std::move(Module));
    EXPECT_NE(Moved.Symbol("sin"), nullptr);
    EXPECT_THROW(Moved.Symbol("lmo_no_such_entry"), platform::ModuleError);
  }
  EXPECT_EQ(reinterpret_cast<double (*)(double)>(Cos)(0.0), 1.0);
}

TEST(ModuleFolders, OverrideFirstThenBesideTheProgramThenInstalledThenBuildTree) {
  ::setenv("LMO_MODULE_DIR", "/opt/modules", 1);
  const std::vector<std::string> Folders = platform::ModuleFolders();
  ::unsetenv("LMO_MODULE_DIR");
  const std::filesystem::path Own = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::vector<std::string> Expected{"/opt/modules", Own.string(), (Own.parent_path() / "lib" / "lumora").string(),
                                          (Own.parent_path() / "bin").string()};
  EXPECT_EQ(Folders, Expected);
}

}  // namespace
