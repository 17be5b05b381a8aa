// A table larger than 4 GiB, made sparse so that it costs no disk: offsets
// past 4 GiB are read and written where they are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "dbf/table.h"
#include "tests/support/scratch_dir.h"
#include "tools/dbf_writer.h"

namespace {

TEST(LargeFileTest, ARecordPastFourGibibytesIsReadAndRewrittenInPlace) {
  dbf_writer::TableDesign design;
  design.fields = {{"TEL", 'C', 10}, {"A", 'C', 255}, {"B", 'C', 255}, {"C", 'C', 255}, {"D", 'C', 248}};
  ASSERT_EQ(dbf_writer::RecordLength(design), 1024u);
  constexpr uint32_t kRecords = 4'200'000;  // 4.3 GB of records
  constexpr uint32_t kWritten = 16;         // only the last ones hold data
  const uint64_t header = dbf_writer::HeaderLength(design);
  const uint64_t size = header + uint64_t{kRecords} * 1024 + 1;
  ASSERT_GT(size, uint64_t{1} << 32);

  test_support::ScratchDir dir;
  const auto path = dir / "grande.dbf";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    ::close(fd);
    GTEST_SKIP() << "this file system refuses a file of " << size << " bytes";
  }
  std::string tail = dbf_writer::EncodeHeader(design, kRecords);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), 0), static_cast<ssize_t>(tail.size()));
  tail.clear();
  for (uint32_t i = 0; i < kWritten; ++i) dbf_writer::AppendRecord(design, {{"0145" + std::to_string(i)}, false}, tail);
  tail.push_back(0x1A);
  const uint64_t tailAt = header + uint64_t{kRecords - kWritten} * 1024;
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(tailAt)), static_cast<ssize_t>(tail.size()));
  ::close(fd);

  dbf::Context context = dbf::ProgramContext();
  {
    auto table = context.Open(path);
    ASSERT_TRUE(table) << table.error().message;
    EXPECT_EQ(table->RecordCount(), kRecords);
    ASSERT_TRUE(table->Go(kRecords - kWritten + 1));
    int64_t seen = 0;
    while (!table->Eof()) {
      EXPECT_EQ(table->FieldBytes(0).substr(0, 4), "0145");
      ASSERT_TRUE(table->Assign(0, "7145"));
      ASSERT_TRUE(table->Skip());
      ++seen;
    }
    EXPECT_EQ(seen, kWritten);
    ASSERT_TRUE(table->Close());
  }
  const int check = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(check, 0);
  std::string last(10, '\0');
  ASSERT_EQ(::pread(check, last.data(), last.size(), static_cast<off_t>(size - 1 - 1024 + 1)), 10);
  ::close(check);
  EXPECT_EQ(last, "7145      ");
  EXPECT_EQ(std::filesystem::file_size(path), size);
}

}  // namespace
