#pragma once

#include <filesystem>
#include <optional>

class TPrincipal;

// The table or directory named on the command line: the first argument left
// once the application has taken its own, after a leading "--" if there is
// one. Further arguments are ignored.
std::optional<std::filesystem::path> StartPathArgument(int argc, char** argv);

// Opens the window on `path` as the user would reach it: a directory is
// opened in the lists; for a file, its directory is opened and the file
// selected, which lists its fields as a click does and gives the same
// message when it is no table. A path that does not exist, or a file that
// the list does not show, gets the message a listing of it would give.
void OpenStartPath(TPrincipal& window, const std::filesystem::path& path);

// OpenStartPath once the event loop runs, so that a message about the path
// shows over the window rather than before it.
void OpenStartPathWhenShown(TPrincipal& window, const std::filesystem::path& path);
