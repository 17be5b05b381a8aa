// A table larger than 4 GiB, made sparse so that it costs no disk: offsets
// past 4 GiB are read and written where they are.
#include <gtest/gtest.h>

#include <fstream>

#include "dbf/table.h"
#include "tests/dbf/sparse_file.h"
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
  std::string tail;
  for (uint32_t i = 0; i < kWritten; ++i) dbf_writer::AppendRecord(design, {{"0145" + std::to_string(i)}, false}, tail);
  tail.push_back(0x1A);
  const uint64_t tailAt = header + uint64_t{kRecords - kWritten} * 1024;
  const dbf_test::SparseFileMade made = dbf_test::MakeSparseFile(
      path, size, {{0, dbf_writer::EncodeHeader(design, kRecords)}, {tailAt, tail}});
  if (made == dbf_test::SparseFileMade::TooLarge)
    GTEST_SKIP() << "this file system refuses a file of " << size << " bytes";
  ASSERT_EQ(made, dbf_test::SparseFileMade::Made);

  dbf::Context context = dbf::ProgramContext();
  {
    auto table = context.Open(path);
    ASSERT_TRUE(table) << table.error().message;
    EXPECT_EQ(table->RecordCount(), kRecords);
    ASSERT_TRUE(table->Go(kRecords - kWritten + 1));
    int64_t seen = 0;
    for (; !table->Eof(); ++seen) {
      EXPECT_EQ(table->FieldBytes(0).substr(0, 4), "0145");
      ASSERT_TRUE(table->Assign(0, seen % 2 == 0 ? "7145" : "7"));
      ASSERT_TRUE(table->Skip());
    }
    EXPECT_EQ(seen, kWritten);
    ASSERT_TRUE(table->Close());
  }
  EXPECT_EQ(std::filesystem::file_size(path), size);
  // The field of the last two records (past their deletion flags); a short
  // value is padded with spaces to the field's width.
  std::ifstream check(path, std::ios::binary);
  std::string field(10, '\0');
  check.seekg(static_cast<std::streamoff>(size - 2 * 1024));
  check.read(field.data(), 10);
  EXPECT_EQ(field, "7145      ");
  check.seekg(static_cast<std::streamoff>(size - 1024));
  check.read(field.data(), 10);
  EXPECT_EQ(field, "7         ");
}

}  // namespace
