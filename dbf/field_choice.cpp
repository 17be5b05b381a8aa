/*
 * Turns what a user typed into the index of one field, and an index back into text that picks that
 * field. ChooseField tries the whole text as a name, first exactly and then ignoring ASCII case,
 * and only then reads it as a name followed by # and a position counted from 1. A text that fits
 * several fields is refused with the list of texts that would settle it. FieldChoiceText runs
 * ChooseField on its own answer to learn whether the plain name is enough.
 */
#include "dbf/field_choice.h"

#include <charconv>

#include "dbf/ascii_case.h"
#include "dbf/field_names.h"

namespace dbf {
namespace {

constexpr char kPositionMark = '#';

// The raw header bytes and the decoded name are both accepted, so a name can be given in either
// form.
bool NamedExactly(const FieldInfo& field, std::string_view text) { return field.name == text || field.shown == text; }

bool NamedIgnoringCase(const FieldInfo& field, std::string_view text) {
  return AsciiEqualIgnoringCase(field.name, text) || AsciiEqualIgnoringCase(field.shown, text);
}

// Indexes count from 0 and shown positions from 1: index 2 of a field NOM gives NOM#3.
std::string WithPosition(const FieldInfo& field, size_t index) {
  return field.shown + kPositionMark + std::to_string(index + 1);
}

// "a", "a et b", "a, b et c".
std::string FrenchList(const std::vector<std::string>& items, const char* lastJoin) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? lastJoin : ", ";
    out += items[i];
  }
  return out;
}

// For NOM at indexes 0 and 2, the message lists n° 1 et n° 3, then offers NOM#1 ou NOM#3. The
// typed text goes through DecodeName so that control characters in it are shown as question marks.
Error Ambiguous(const std::vector<FieldInfo>& fields, const std::vector<size_t>& matches, std::string_view text) {
  std::vector<std::string> positions;
  std::vector<std::string> choices;
  for (const size_t i : matches) {
    positions.push_back("n° " + std::to_string(i + 1));
    choices.push_back("« " + WithPosition(fields[i], i) + " »");
  }
  return Error{ErrorKind::NoSuchField, "La table a " + std::to_string(matches.size()) + " champs nommés « " +
                                           DecodeName(text, kUtf8CodePage) + " » (" + FrenchList(positions, " et ") +
                                           ") : pour en choisir un, ajoutez sa position au nom, " +
                                           FrenchList(choices, " ou ") + "."};
}

Error Missing(const std::vector<FieldInfo>& fields, std::string_view text) {
  // A table of flags only (a shapefile's features without attributes) is
  // said to be one: the user may never have seen its listing.
  const bool noField = fields.empty();
  std::string message = text.empty() && noField ? "La table ne déclare aucun champ : il n'y a rien à transformer."
                                                : "La table n'a pas de champ « " + DecodeName(text, kUtf8CodePage) +
                                                      " »" + (noField ? " : elle ne déclare aucun champ." : ".");
  return Error{ErrorKind::NoSuchField, std::move(message)};
}

// The fields that `named` finds: one is the answer, several an ambiguity.
template <typename Named>
std::vector<size_t> Matches(const std::vector<FieldInfo>& fields, const Named& named) {
  std::vector<size_t> found;
  for (size_t i = 0; i < fields.size(); ++i)
    if (named(fields[i])) found.push_back(i);
  return found;
}

}  // namespace

Result<size_t> ChooseField(const std::vector<FieldInfo>& fields, std::string_view text) {
  // Exact matches come first, so with fields Nom and NOM the text NOM picks the second, while nom
  // fits both and is ambiguous. Several exact matches end the search at once.
  for (const auto& matches : {Matches(fields, [&](const FieldInfo& f) { return NamedExactly(f, text); }),
                              Matches(fields, [&](const FieldInfo& f) { return NamedIgnoringCase(f, text); })}) {
    if (matches.size() == 1) return matches.front();
    if (matches.size() > 1) return std::unexpected(Ambiguous(fields, matches, text));
  }
  // The last mark is the one that counts, because a name may hold a # itself: A#B#2 is the name
  // A#B at position 2. A field really named X#1 has already been found above by its whole text.
  const size_t mark = text.rfind(kPositionMark);
  if (mark == std::string_view::npos || mark + 1 == text.size()) return std::unexpected(Missing(fields, text));
  const std::string_view name = text.substr(0, mark);
  const std::string_view digits = text.substr(mark + 1);
  size_t position = 0;
  const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
  // Digits followed by anything else, a sign, or a number too large for size_t make the text an
  // unknown name, not a position.
  if (problem != std::errc() || end != digits.data() + digits.size()) return std::unexpected(Missing(fields, text));
  if (position < 1 || position > fields.size())
    return std::unexpected(Error{ErrorKind::NoSuchField, "La table n'a pas de champ n° " + std::to_string(position) +
                                                             " : elle en déclare " + std::to_string(fields.size()) +
                                                             "."});
  const FieldInfo& field = fields[position - 1];
  // The name must agree with the position, so that a choice noted for another table layout is
  // refused instead of changing the wrong field.
  if (!NamedExactly(field, name) && !NamedIgnoringCase(field, name))
    return std::unexpected(Error{ErrorKind::NoSuchField, "Le champ n° " + std::to_string(position) +
                                                             " de la table est « " + field.shown + " », pas « " +
                                                             DecodeName(name, kUtf8CodePage) + " »."});
  return position - 1;
}

// The index must be below fields.size(). A name shared with another field fails the round trip
// through ChooseField and gets its position added.
std::string FieldChoiceText(const std::vector<FieldInfo>& fields, size_t index) {
  const FieldInfo& field = fields[index];
  const auto chosen = ChooseField(fields, field.shown);
  return chosen && *chosen == index ? field.shown : WithPosition(field, index);
}

}  // namespace dbf
