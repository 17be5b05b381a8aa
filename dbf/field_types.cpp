/*
 * Decides from a field's type byte what a run may do with it, and words the refusals in French.
 * WhyNotRunnable asks StoresCharacters first and the width second; HoldsMovableText is the
 * narrower test for prefixes that change length. The reasons are ends of sentences that begin with
 * a verb, so the caller puts the field in front.
 */
#include "dbf/field_types.h"

#include <string_view>

namespace dbf {
namespace {

// What the bytes of the known non-text types are.
std::string_view KnownTypeName(char type) {
  switch (type) {
    case 'M': return "mémo";
    case 'G': return "objet OLE";
    case 'P': return "image";
    case 'B': return "binaire ou réel double";
    case 'I': return "entier binaire";
    case 'Y': return "monétaire binaire";
    case 'T': return "date et heure binaires";
    case '@': return "horodatage binaire";
    case '+': return "auto-incrément binaire";
    case 'O': return "réel double binaire";
    // The digit character, not a zero byte; a zero byte counts as unknown.
    case '0': return "indicateurs de valeurs nulles";
    case 'W': return "blob";
    case 'Q': return "binaire variable";
    default: return {};
  }
}

// A type byte as it can be named in a sentence: a printable ASCII
// character as itself, any other byte by its value.
std::string TypeText(char type) {
  // Unsigned before the shift: a negative char would give a negative index into kHex. Byte 0xE9
  // gives digits 14 and 9, hence "0xE9"; a space is written 0x20, as it would be invisible.
  const auto byte = static_cast<unsigned char>(type);
  if (byte > 0x20 && byte < 0x7F) return std::string(1, type);
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

}  // namespace

// Upper case only, and the view leaves out the literal's terminator, so a zero type byte is not
// found.
bool StoresCharacters(char type) { return std::string_view("CNFDL").find(type) != std::string_view::npos; }

std::string NotTextReason(char type) {
  const std::string_view known = KnownTypeName(type);
  if (!known.empty())
    return "est de type " + TypeText(type) + " (" + std::string(known) +
           ") : ses octets ne sont pas du texte, changer le premier l'abîmerait.";
  return "est d'un type inconnu (" + TypeText(type) +
         ") : seuls les champs de texte (types C, N, F, D et L) peuvent être transformés.";
}

// An empty optional means that the field can be used. The type is judged first, so a memo field of
// width 0 is reported for its type.
std::optional<std::string> WhyNotRunnable(const FieldInfo& field) {
  if (!StoresCharacters(field.type)) return NotTextReason(field.type);
  if (field.width == 0) return std::string("a une largeur nulle : il ne contient aucun caractère à transformer.");
  return std::nullopt;
}

bool HoldsMovableText(char type) { return type == 'C'; }

std::string FixedTextReason(char type) {
  // Kept for any type that the tests below do not single out.
  std::string_view what = "texte de largeur fixe";
  if (type == 'N' || type == 'F') what = "nombre aligné à droite";
  if (type == 'D') what = "date de huit chiffres";
  if (type == 'L') what = "valeur logique d'un caractère";
  return "est de type " + TypeText(type) + " (" + std::string(what) +
         ") : un préfixe d'une autre longueur que l'ancien décalerait son texte, ce qui n'est permis que dans un "
         "champ de caractères (type C). Des préfixes de même longueur y restent possibles.";
}

}  // namespace dbf
