#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Everything korvane-cli needs from the operating system, behind one small
// interface so that another system's version is one more source file.
namespace cli {

// The program's arguments, without the program's own name, as UTF-8 text
// (on POSIX: the bytes as given).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The file an argument names, for the argument's text as the user typed it.
std::filesystem::path PathFromArgument(const std::string& argument);

// Makes the console show the UTF-8 text the program writes.
void PrepareConsole();

// Makes the signals that would end the program without a word come back as
// errors of the call that caused them: a write past the session's file size
// limit fails with EFBIG (no SIGXFSZ), a write to an output whose reader is
// gone fails with EPIPE (no SIGPIPE). The run then says so and goes on.
void TakeSignalsAsErrors();

// Whether the error stream is shown on a terminal: only then is a progress
// line drawn.
bool ErrorStreamIsTerminal();

// The width of the terminal the output stream is shown on, in characters;
// nothing when the output goes to a pipe or a file.
std::optional<size_t> OutputTerminalColumns();

// From now on, an interrupt (Ctrl+C) or a termination request only raises a
// flag that InterruptRequested() reports; the run stops at its next record.
void InstallInterruptHandlers();
bool InterruptRequested();

}  // namespace cli
