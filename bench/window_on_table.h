#pragma once

#include <filesystem>

class TPrincipal;

namespace bench {

// Shows `window` as a user leaves it before clicking « Transformer... »:
// the table's folder open, the table chosen, its field TEL, the digits
// `before` and `after`. False, said on stderr, when the window does not
// list the table.
bool ShowOnTable(TPrincipal& window, const std::filesystem::path& table, int before, int after);

}  // namespace bench
