#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "dbf/prefix_rewrite.h"

// What a simulation with --details shows: each record that would change,
// its number and its field before and after, and each that would not fit,
// with why.
namespace cli {

class DetailLines {
 public:
  // For the table the user named `table`, on `out`. With `columns` (the
  // terminal's width), a heading and aligned columns cut to that width;
  // without, one self-contained plain line a record, for a pipe.
  DetailLines(std::ostream& out, std::string_view table, const dbf::PrefixChange& change,
              std::optional<size_t> columns);

  // Before the first record: the records the table holds, for the width of
  // the numbers' column.
  void Start(int64_t recordCount);
  // A record that begins with the old prefix: its field's bytes before and
  // after (after is empty when it does not fit).
  void Record(int64_t record, std::string_view before, std::string_view after, dbf::PrefixFit fit);

 private:
  // The heading and the columns' widths, at the first record.
  void Head(size_t fieldWidth);
  std::string Reason(std::string_view before) const;

  std::ostream& out_;
  std::string table_;
  dbf::PrefixChange change_;
  std::optional<size_t> columns_;
  size_t numberColumn_ = 1;
  size_t textColumn_ = 0;
  bool headed_ = false;
};

}  // namespace cli
