#pragma once

#include <QString>
#include <filesystem>
#include <vector>

// A mounted volume as the drive list shows it: on Windows a drive letter.
struct Volume {
  std::filesystem::path root;  // where it is mounted ("C:\\" on Windows)
  QString label;               // its name, empty when it has none
};

// The mounted, ready volumes, sorted by where they are mounted. On Windows
// every drive letter, named by its volume or else by its kind.
std::vector<Volume> MountedVolumes();

// The index in `volumes` of the one holding `path` (the deepest mount point
// that is an ancestor of it or the path itself), or -1 when none does.
int VolumeHolding(const std::vector<Volume>& volumes, const std::filesystem::path& path);

// The text for a volume: where it is mounted, with its name in brackets.
QString VolumeText(const Volume& volume);

// Where the directory list goes when the volume is chosen: its root, or on
// Windows the drive's own current directory (one for each drive).
std::filesystem::path VolumeStartDirectory(const Volume& volume);

// Keeps `directory` as the current directory of its drive (Windows); the
// drive's next choice comes back to it. Nothing on POSIX.
void RememberVolumeDirectory(const std::filesystem::path& directory);

// Forgets every kept directory, as a new process starts (for tests).
void ForgetVolumeDirectories();
