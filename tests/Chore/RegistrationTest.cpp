// The registration table and the module initialisation order.
#include <gtest/gtest.h>

#include <algorithm>

#include "Chore/ModuleInit.h"
#include "Chore/Registration.h"
#include "Platform/Core/Hooks.h"
#include "PluginEngine/PluginLists.h"
#include "Tools/MediaFiles.h"

namespace {

// Registers into a fresh local registry and checks it against the table: 49 rows with fixed first,
// twenty-first and last names, and the registry must be an in-order subsequence of those rows.
TEST(Registration, ClassesExistingSoFarAreRegisteredInTableOrder) {
  TPlugins Registry;
  RegisterPluginClasses(Registry);
  const auto& Table = RegistrationTable();
  ASSERT_EQ(Table.size(), 49u);
  EXPECT_EQ(Table.front(), "TTAPTypeWriter");
  EXPECT_EQ(Table[20], "TTPBoxSpriralRadarTransition");
  EXPECT_EQ(Table.back(), "TPVPVideo");
  // Every registered entry is a table row, in the table's order; the slide
  // objects are all there.
  std::size_t Row = 0;
  // Row only moves forward, so each registered class must sit at or after the previous one's row;
  // a class out of order or absent runs Row past the end and fails the assertion.
  for (std::int32_t I = 0; I < Registry.Count(); ++I) {
    const std::string_view Name = Registry.Items(I)->PluginClass()->ClassName();
    while (Row < Table.size() && Table[Row] != Name) ++Row;
    ASSERT_LT(Row, Table.size()) << Name << " is out of order or not in the table";
  }
  for (const char* Name :
       {"TPVPText", "TPVPColorRect", "TPVPPicture", "TPIPSound", "TPIPSoundWizardSound", "TPVPVideo"})
    EXPECT_NE(Registry.FindPlugin(Name), nullptr) << Name;
  // TPVPBackground must not be registered.
  EXPECT_EQ(Registry.FindPlugin("TPVPBackground"), nullptr);
  // Registering again changes nothing.
  const std::int32_t Count = Registry.Count();
  // A second registration must leave the count unchanged, so already registered classes are not
  // added again.
  RegisterPluginClasses(Registry);
  EXPECT_EQ(Registry.Count(), Count);
}

// Creating TModuleLifetime runs five steps recorded in its journal; destroying it adds five "~"
// entries in reverse order, so ten entries remain after the scope.
TEST(ModuleInit, StepsRunInOrderAndFinishInReverse) {
  std::vector<std::string> Formats;
  // The hook records every clipboard format name registered and answers a fixed id, so the test
  // can check that startup stores that id in DavazozavPluginClipboardFormat.
  platform::SetRegisterClipboardFormatHook([&](const std::string& Name) {
    Formats.push_back(Name);
    return 0xC123u;
  });
  bool PictureTableBuilt = false;
  {
    // The options' callback is the picture-format step; it must already have run when the
    // constructor returns.
    TModuleLifetime Modules(TStartupOptions{[&] { PictureTableBuilt = true; }});
    EXPECT_EQ(TModuleLifetime::Journal(), (std::vector<std::string>{"application information", "plug-in registry",
                                                                    "random generator, folders, clipboard format",
                                                                    "picture formats", "plug-in classes"}));
    EXPECT_TRUE(PictureTableBuilt);
    EXPECT_EQ(Formats, (std::vector<std::string>{"DavazozavPlugin"}));
    EXPECT_EQ(DavazozavPluginClipboardFormat, 0xC123u);
    EXPECT_FALSE(ProgramFolder.empty());
    EXPECT_EQ(ProgramFolder.back(), '/');
    EXPECT_TRUE(PresentationFolder.empty());
    EXPECT_NE(PluginRegistry.FindPlugin("TPVPPicture"), nullptr);
  }
  // The hook captures Formats by reference, so it is cleared before Formats goes out of scope.
  platform::SetRegisterClipboardFormatHook(nullptr);
  const auto& Journal = TModuleLifetime::Journal();
  ASSERT_EQ(Journal.size(), 10u);
  // Index 5 is the first teardown entry: the last step started, plug-in classes, is the first one
  // undone.
  EXPECT_EQ(Journal[5], "~plug-in classes");
  EXPECT_EQ(Journal[9], "~application information");
  EXPECT_TRUE(ProgramFolder.empty());
}

}  // namespace
