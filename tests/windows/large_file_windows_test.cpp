// A table past 4 GiB on Windows: made sparse through the file system's own
// control (or merely extended where sparse files are unknown), its last
// records read and rewritten at 64-bit offsets through ReadFile and WriteFile.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <fstream>

#include "dbf/table.h"
#include "tests/support/scratch_dir.h"
#include "tools/dbf_writer.h"

namespace {

// The position travels in the OVERLAPPED, so the file pointer plays no part here. The offset is
// split into two 32-bit halves: 2^32 + 5 becomes OffsetHigh 1 and Offset 5. A short write counts
// as a failure.
bool WriteAt(HANDLE file, uint64_t offset, const std::string& bytes) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD put = 0;
  return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, &at) && put == bytes.size();
}

TEST(LargeFileWindowsTest, ARecordPastFourGibibytesIsReadAndRewrittenInPlace) {
  dbf_writer::TableDesign design;
  // The deletion mark and the widths add up to 1 + 10 + 3 * 255 + 248 = 1024 bytes.
  design.fields = {{"TEL", 'C', 10}, {"A", 'C', 255}, {"B", 'C', 255}, {"C", 'C', 255}, {"D", 'C', 248}};
  ASSERT_EQ(dbf_writer::RecordLength(design), 1024u);
  constexpr uint32_t kRecords = 4'200'000;  // 4.3 GB of records
  constexpr uint32_t kWritten = 16;         // only the last ones hold data
  const uint64_t header = dbf_writer::HeaderLength(design);
  // The count is widened before it is multiplied: 4,200,000 * 1024 is 4,300,800,000, which 32 bits
  // would wrap to 5,832,704. The 1 at the end is the 0x1A mark.
  const uint64_t size = header + uint64_t{kRecords} * 1024 + 1;
  ASSERT_GT(size, uint64_t{1} << 32);

  test_support::ScratchDir dir;
  const auto path = dir / "grande.dbf";
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile puts the end where the file pointer stands, so the pointer has to move first.
  if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) {
    ::CloseHandle(file);
    GTEST_SKIP() << "this file system refuses a file of " << size << " bytes";
  }
  std::string tail;
  for (uint32_t i = 0; i < kWritten; ++i) dbf_writer::AppendRecord(design, {{"0145" + std::to_string(i)}, false}, tail);
  tail.push_back(0x1A);
  // The sixteen records start at header + 4,300,783,616, already past 2^32, and with the 0x1A mark
  // they end exactly at size.
  const uint64_t tailAt = header + uint64_t{kRecords - kWritten} * 1024;
  const bool written = WriteAt(file, 0, dbf_writer::EncodeHeader(design, kRecords)) && WriteAt(file, tailAt, tail);
  ::CloseHandle(file);
  ASSERT_TRUE(written);

  dbf::Context context = dbf::ProgramContext();
  {
    auto table = context.Open(path);
    ASSERT_TRUE(table) << table.error().message;
    EXPECT_EQ(table->RecordCount(), kRecords);
    // Go counts from 1: record 4,199,985 is the first one that holds data, and the loop then runs
    // to the end of the table.
    ASSERT_TRUE(table->Go(kRecords - kWritten + 1));
    int64_t seen = 0;
    for (; !table->Eof(); ++seen) {
      EXPECT_EQ(table->FieldBytes(0).substr(0, 4), "0145");
      ASSERT_TRUE(table->Assign(0, "7"));
      ASSERT_TRUE(table->Skip());
    }
    EXPECT_EQ(seen, kWritten);
    ASSERT_TRUE(table->Close());
  }
  EXPECT_EQ(std::filesystem::file_size(path), size);
  std::ifstream check(path, std::ios::binary);
  // Back from the end over the 0x1A mark and the 1024 bytes of the last record, then one byte
  // forward over its deletion mark, to the start of TEL.
  check.seekg(static_cast<std::streamoff>(size - 1 - 1024 + 1));
  std::string last(10, '\0');
  check.read(last.data(), 10);
  EXPECT_EQ(last, "7         ");
}

}  // namespace
