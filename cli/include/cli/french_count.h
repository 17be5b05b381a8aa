#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

// "0 enregistrement", "1 enregistrement", "2 enregistrements": French takes
// the singular for 0 and 1.
std::string FrenchCount(int64_t count, std::string_view singular, std::string_view plural);

}  // namespace cli
