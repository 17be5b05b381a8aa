#pragma once

#include <optional>
#include <string>

#include "dbf/field_info.h"

namespace dbf {

// Whether a field of this type stores text that may be compared and
// rewritten one byte at a time: C (character), N and F (numbers written as
// digits), D (a date as eight digits), L (one letter). Every other type is
// refused, the known ones because their bytes are binary values or links to
// a memo file, an unknown one because nothing says what its bytes are.
bool StoresCharacters(char type);

// Why the walk leaves a field of this type alone, in French, naming the
// type: "le type M (mémo) ...". Only for a type StoresCharacters refuses.
std::string NotTextReason(char type);

// Why a run may not rewrite this field, in French, after its name ("le
// champ « TEL » ..."): a type StoresCharacters refuses, or a width of 0,
// which leaves no byte to compare. None when the field can be run on. Only
// the run's own field is judged so: the other fields of the record are
// never read.
std::optional<std::string> WhyNotRunnable(const FieldInfo& field);

// Whether a field of this type holds its text from its first byte, blanks
// after it, so that the text may move within the field: C (character)
// only. Numbers are right-aligned, a date and a logical value fill their
// width.
bool HoldsMovableText(char type);

// Why a prefix of another length than the old one leaves a field of this
// type alone, in French: "de type N (numérique) : ...". Only for a type
// StoresCharacters accepts and HoldsMovableText refuses.
std::string FixedTextReason(char type);

}  // namespace dbf
