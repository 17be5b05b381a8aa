#pragma once

#include <string>
#include <string_view>

// Table headers hold names in the single-byte code page of the program that
// wrote them (Windows 1252 for the tables this program serves); the terminal
// speaks UTF-8. These two functions convert between the two.
namespace cli {

// `bytes` as UTF-8 text fit for a terminal: ASCII as it is, other bytes
// through code page 1252; control bytes and the five bytes that the code page
// leaves undefined become '?', so that a header cannot drive the terminal.
std::string DisplayText(std::string_view bytes);

// A message that may carry header bytes (a field's name) inside UTF-8 text,
// fit for a terminal: valid UTF-8 stays, any other byte is read through code
// page 1252, and every control other than tab becomes '?': the C0 controls,
// DEL, the C1 controls written in UTF-8 (U+0080 to U+009F) and the
// bidirectional overrides and isolates (U+202A to U+202E, U+2066 to U+2069).
// Everything korvane-cli prints that it did not write itself (names typed,
// names of files, header bytes, the engine's messages) passes through this
// function or DisplayText, which share one list of controls.
std::string DisplayMessage(std::string_view text);

// The code page 1252 bytes of a UTF-8 text, so that a name typed as the
// listing shows it matches the header's bytes. A text that is not UTF-8, or
// holds a character the code page lacks, is returned as it is.
std::string HeaderBytes(std::string_view text);

// How many characters a UTF-8 text shows (its code points), for alignment.
size_t DisplayLength(std::string_view utf8);

}  // namespace cli
