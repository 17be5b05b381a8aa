#pragma once

#include <ctime>

// Today's date on this machine's clock, as a table's date of last update
// is taken when a run writes it.
namespace test_support {

struct LocalDate {
  int year = 0;  // four digits
  int month = 0;
  int day = 0;
};

inline LocalDate Today() {
  const std::time_t now = std::time(nullptr);
  const std::tm local = *std::localtime(&now);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace test_support
