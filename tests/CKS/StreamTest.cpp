/*
 * Tests the memory and file streams beneath the CKS format. The memory stream must clamp reads at
 * either end and pad with zeros when written past its end. ReadBuffer and WriteBuffer must throw
 * the read or write error when fewer bytes move than asked, and CopyFrom with count 0 must copy
 * the whole source. The file stream must map open failures to open and create errors and, under a
 * long random mix of calls, match a memory stream in results, position and size.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "CKS/Streams.h"
#include "TestBytes.h"

namespace {

TEST(MemoryStream, ReadsWithinAndNothingBeyondTheEnd) {
  TMemoryStream S(Bytes{1, 2, 3, 4, 5});
  std::uint8_t Buf[8] = {};
  // Five bytes: 3 are read, then only the 2 left, the first being 4, then none.
  EXPECT_EQ(S.Read(Buf, 3), 3);
  EXPECT_EQ(S.Read(Buf, 8), 2);
  EXPECT_EQ(Buf[0], 4);
  EXPECT_EQ(S.Read(Buf, 8), 0);
  // A negative position or a negative count reads nothing instead of failing.
  S.SetPosition(-3);
  EXPECT_EQ(S.Read(Buf, 1), 0);
  EXPECT_EQ(S.Read(Buf, -1), 0);
}

TEST(MemoryStream, WritingPastTheEndGrowsWithZeros) {
  TMemoryStream S;
  // Writing at 3 in an empty stream fills bytes 0 to 2 with zeros.
  S.SetPosition(3);
  const std::uint8_t B = 9;
  EXPECT_EQ(S.Write(&B, 1), 1);
  EXPECT_EQ(S.Bytes(), (Bytes{0, 0, 0, 9}));
  EXPECT_EQ(S.GetPosition(), 4);
  // Shrinking below the position pulls the position back to the new end.
  S.SetSize(2);
  EXPECT_EQ(S.GetPosition(), 2);
  EXPECT_EQ(S.GetSize(), 2);
}

TEST(MemoryStream, ShortReadAndWriteBufferFailWithTheirMessages) {
  TMemoryStream S(Bytes{1, 2, 3});
  std::uint8_t Buf[4];
  try {
    S.ReadBuffer(Buf, 4);
    FAIL();
  } catch (const EReadError& E) {
    EXPECT_STREQ(E.what(), "Stream-Lesefehler");
  }
  // A negative count is an error for ReadBuffer, while Read just returns 0.
  EXPECT_THROW(S.ReadBuffer(Buf, -1), EReadError);
  S.SetPosition(-1);
  try {
    S.WriteBuffer(Buf, 1);
    FAIL();
  } catch (const EWriteError& E) {
    EXPECT_STREQ(E.what(), "Stream-Schreibfehler");
  }
  S.ReadBuffer(Buf, 0);  // nothing asked, nothing fails
}

TEST(MemoryStream, CopyFromCountZeroCopiesTheWholeSource) {
  TMemoryStream Source(Bytes(70000, 7));
  // The position of 500 is ignored: count 0 copies from the start, all 70000 bytes.
  Source.SetPosition(500);
  TMemoryStream Target;
  EXPECT_EQ(Target.CopyFrom(Source, 0), 70000);
  EXPECT_EQ(Target.Bytes(), Source.Bytes());
  Source.SetPosition(69990);
  // Only 10 bytes are left after 69990, so asking for 11 fails.
  EXPECT_THROW(Target.CopyFrom(Source, 11), EReadError);
}

class FileStreamTest : public ::testing::Test {
protected:
  // Names the folder after the random seed and the test name so each test works in its own folder;
  // TearDown deletes it.
  void SetUp() override {
    Dir_ = std::filesystem::temp_directory_path() /
           ("cks-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Dir_);
  }
  void TearDown() override { std::filesystem::remove_all(Dir_); }
  std::string Path(const char* Name) const { return (Dir_ / Name).string(); }
  std::filesystem::path Dir_;
};

TEST_F(FileStreamTest, CreateWriteAndReadBackWithTwoReadersAtOnce) {
  {
    TFileStream W(Path("a.bin"), fmCreate);
    W.WriteBuffer("hello", 5);
    EXPECT_EQ(W.GetSize(), 5);
  }
  // Both readers deny writers but not readers, so the second open succeeds.
  TFileStream R1(Path("a.bin"), fmOpenRead | fmShareDenyWrite);
  TFileStream R2(Path("a.bin"), fmOpenRead | fmShareDenyWrite);
  char Buf[6] = {};
  R1.ReadBuffer(Buf, 5);
  EXPECT_STREQ(Buf, "hello");
  R2.SetPosition(3);
  // Starting at 3 of 5 bytes, only 2 can be read.
  EXPECT_EQ(R2.Read(Buf, 5), 2);
  EXPECT_EQ(R1.GetSize(), 5);
  // A read-only file stream accepts no writes.
  EXPECT_THROW(R1.WriteBuffer("x", 1), EWriteError);
}

TEST_F(FileStreamTest, OpenFailuresRaiseOpenAndCreateErrors) {
  EXPECT_THROW(TFileStream(Path("missing.bin"), fmOpenRead), EFOpenError);
  // Opening a directory as a file also counts as an open failure.
  EXPECT_THROW(TFileStream(Dir_.string(), fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(Path("no/such/dir.bin"), fmCreate), EFCreateError);
}

TEST_F(FileStreamTest, ReadWriteModeAndSetSize) {
  {
    TFileStream W(Path("b.bin"), fmCreate);
    W.WriteBuffer("abcdef", 6);
  }
  TFileStream RW(Path("b.bin"), fmOpenReadWrite);
  RW.SetPosition(2);
  RW.WriteBuffer("XY", 2);
  // abcdef becomes abXYef after the write and abXYe after cutting to 5.
  RW.SetSize(5);
  EXPECT_EQ(RW.GetSize(), 5);
  RW.SetPosition(0);
  char Buf[6] = {};
  RW.ReadBuffer(Buf, 5);
  EXPECT_STREQ(Buf, "abXYe");
  // A seek before the start returns -1.
  EXPECT_EQ(RW.Seek(-10, soBeginning), -1);
}

// The file stream reads ahead; whatever mix of reads, seeks, writes and size
// changes comes along, it must behave exactly like a memory stream.
TEST_F(FileStreamTest, BehavesLikeAMemoryStreamUnderMixedOperations) {
  std::mt19937 Random(5);
  TFileStream File(Path("mixed.bin"), fmCreate);
  TMemoryStream Model;
  std::vector<std::uint8_t> A(200000), B(200000);
  for (int Step = 0; Step < 400; ++Step) {
    // Ops 1 and 2 both read, so reads come twice as often as writes, seeks or size changes.
    const int Op = static_cast<int>(Random() % 5);
    const std::int64_t Size = Model.GetSize();
    if (Op == 0) {
      // Most writes are small, but one in three can reach 150000 bytes, so A and B hold 200000.
      const auto Count = static_cast<std::int32_t>(Random() % 3 == 0 ? Random() % 150000 : Random() % 300);
      for (std::int32_t I = 0; I < Count; ++I) A[static_cast<std::size_t>(I)] = static_cast<std::uint8_t>(Random());
      ASSERT_EQ(File.Write(A.data(), Count), Model.Write(A.data(), Count));
    } else if (Op == 4) {
      // The new size can be up to 9 past the end, so size changes grow the file as well as cut it.
      const std::int64_t NewSize = static_cast<std::int64_t>(Random() % (Size + 10));
      File.SetSize(NewSize);
      Model.SetSize(NewSize);
    } else if (Op == 3) {
      // Seeks may land up to 19 bytes past the end, so later reads and writes start beyond the
      // data too.
      const std::int64_t To = static_cast<std::int64_t>(Random() % (Size + 20));
      ASSERT_EQ(File.Seek(To, soBeginning), Model.Seek(To, soBeginning));
    } else {
      const auto Count = static_cast<std::int32_t>(Random() % 2 == 0 ? Random() % 100 : Random() % 120000);
      const std::int32_t Got = File.Read(A.data(), Count);
      ASSERT_EQ(Got, Model.Read(B.data(), Count)) << "step " << Step;
      // Only the bytes actually read are compared.
      ASSERT_TRUE(std::equal(A.begin(), A.begin() + Got, B.begin())) << "step " << Step;
    }
    ASSERT_EQ(File.GetPosition(), Model.GetPosition()) << "step " << Step;
    ASSERT_EQ(File.GetSize(), Model.GetSize()) << "step " << Step;
  }
}

}  // namespace
