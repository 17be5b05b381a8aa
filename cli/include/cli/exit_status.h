#pragma once

// The program's exit status.
namespace cli {

constexpr int kExitDone = 0;         // every table was done
constexpr int kExitTableFailed = 1;  // a table was refused, failed or was interrupted
constexpr int kExitUsage = 2;        // the command line made no sense

}  // namespace cli
