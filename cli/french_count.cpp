/*
 * Joins a count to its noun; negative counts also take the singular.
 */
#include "cli/french_count.h"

namespace cli {

std::string FrenchCount(int64_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count <= 1 ? singular : plural);
}

}  // namespace cli
