#pragma once

#include <optional>
#include <ostream>

// `korvane --help` and `korvane --version`: answered on `out`, in French,
// before anything of the window is made (so without a display), with the
// exit status to end on. Any other command line gives nothing and the
// window opens. The options are looked for before a "--", which ends them.
std::optional<int> AnswerInfoOption(int argc, char** argv, std::ostream& out);
