#pragma once

#include <QString>
#include <filesystem>
#include <vector>

// A mounted volume as the drive list shows it.
struct Volume {
  std::filesystem::path root;  // where it is mounted
  QString label;               // its name, empty when it has none
};

// The mounted, ready volumes, sorted by where they are mounted.
std::vector<Volume> MountedVolumes();

// The index in `volumes` of the one holding `path` (the deepest mount point
// that is an ancestor of it or the path itself), or -1 when none does.
int VolumeHolding(const std::vector<Volume>& volumes, const std::filesystem::path& path);

// The text for a volume: where it is mounted, with its name in brackets.
QString VolumeText(const Volume& volume);
