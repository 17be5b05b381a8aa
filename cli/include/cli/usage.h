#pragma once

#include <string_view>

// The texts that describe the program itself.
namespace cli {

// The full usage, for --help.
std::string_view HelpText();

// The few lines that follow a usage error.
std::string_view ShortUsage();

// The answer to --version.
std::string_view VersionText();

}  // namespace cli
