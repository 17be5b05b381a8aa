#include "dbf/field_types.h"

#include <string_view>

namespace dbf {

bool StoresCharacters(char type) {
  // M, G, P, B: memo, general, picture and binary (dBASE) or double (Visual
  // FoxPro); I, Y, T, @, +, O: binary integer, currency, date-time,
  // timestamp, autoincrement, double; 0: Visual FoxPro's null flags; W, Q:
  // Visual FoxPro's blob and varbinary.
  constexpr std::string_view kBinaryTypes = "MGPBIYT@+O0WQ";
  return kBinaryTypes.find(type) == std::string_view::npos;
}

}  // namespace dbf
