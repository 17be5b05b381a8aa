#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/error.h"
#include "dbf/field_info.h"

// How a user names one field of a table. Writers that cut names to ten
// characters leave tables with several fields of one name; such a field is
// named with its position in the header after a '#' ("GEOWD_CREA#9" for
// the ninth field), and a bare name that several fields answer to chooses
// none. Every face of the program shows names through FieldChoiceText, so
// that a field shown is a field chosen back, never another.
namespace dbf {

// The field that `text` names among `fields`: a field whose header bytes or
// shown name is `text` exactly, else ignoring ASCII case; else `NAME#N`,
// the N-th field (counted from 1) when NAME is its name in either of those
// ways. Fails with NoSuchField when no field answers, or when several do,
// with a message that names their positions and how to choose one.
Result<size_t> ChooseField(const std::vector<FieldInfo>& fields, std::string_view text);

// The text that names field `index` to ChooseField: its shown name, and
// `#N` after it where the name alone would choose another field or none.
std::string FieldChoiceText(const std::vector<FieldInfo>& fields, size_t index);

}  // namespace dbf
