/*
 * Tests that WriteFileAtomically and AtomicFileWriter put content in place only on commit, honour
 * the Replace and Keep choices for an existing target, refuse folder and missing-folder targets,
 * and leave no temporary file behind, checked by listing the folder.
 */
#include "Platform/Core/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/Support/TempFolder.h"

using namespace platform;
namespace fs = std::filesystem;

using testsupport::Entries;
using testsupport::ReadAll;

TEST(AtomicFile, WritesReplacesOrKeepsAndLeavesNoTemporaryFile) {
  TempFolder Dir;
  const std::string Target = Dir.Path() + "show.lmo";
  WriteFileAtomically(Target, "first");
  EXPECT_EQ(ReadAll(Target), "first");
  WriteFileAtomically(Target, "second", ExistingTarget::Replace);
  EXPECT_EQ(ReadAll(Target), "second");
  // Keep must fail with an error that reports the existing file, and the earlier content must
  // stay.
  try {
    WriteFileAtomically(Target, "third", ExistingTarget::Keep);
    ADD_FAILURE() << "an existing file was replaced";
  } catch (const AtomicFileError& E) {
    EXPECT_TRUE(E.FileExists()) << E.what();
  }
  EXPECT_EQ(ReadAll(Target), "second");
  EXPECT_EQ(Entries(Dir.Path()), std::vector<std::string>{"show.lmo"});
}

TEST(AtomicFile, UncommittedOrFailedWritesLeaveTheTargetAsItWas) {
  TempFolder Dir;
  const std::string Target = Dir.File("show.lmo", "old");
  {
    // The writer is destroyed without a commit at the end of this block.
    AtomicFileWriter Writer(Target);
    ASSERT_TRUE(Writer.Write("new, never committed", 20));
    EXPECT_EQ(ReadAll(Target), "old");  // nothing visible before the commit
  }
  EXPECT_EQ(ReadAll(Target), "old");
  EXPECT_EQ(Entries(Dir.Path()), std::vector<std::string>{"show.lmo"});

  // A folder in the target's place, a missing folder, a folder name.
  const std::string Folder = Dir.Folder("busy");
  EXPECT_THROW(WriteFileAtomically(Folder, "x"), AtomicFileError);
  EXPECT_TRUE(fs::is_directory(Folder));
  EXPECT_THROW(WriteFileAtomically(Dir.Path() + "no/such/folder/x", "x"), AtomicFileError);
  EXPECT_THROW(WriteFileAtomically(Dir.Path(), "x"), AtomicFileError);
  EXPECT_EQ(Entries(Dir.Path()), (std::vector<std::string>{"busy", "show.lmo"}));
}
