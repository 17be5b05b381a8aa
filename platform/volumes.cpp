/*
 * Lists the mounted volumes and finds the one that holds a path, comparing whole path steps and
 * preferring the deepest mount point. Volumes keep no last directory here: each starts at its
 * root, and the calls to remember and forget directories do nothing.
 */
#include "platform/volumes.h"

#include <QFile>
#include <QStorageInfo>
#include <algorithm>
#include <system_error>

#include "platform/file_names.h"

namespace fs = std::filesystem;

namespace {

// Whether `root` is `path` or one of its ancestors, step by step.
bool Holds(const fs::path& root, const fs::path& path) {
  // Steps are compared, not characters: "/mnt/usb" holds "/mnt/usb/a" but not "/mnt/usb2".
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

}  // namespace

std::vector<Volume> MountedVolumes() {
  std::vector<Volume> volumes;
  for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
    if (!storage.isValid() || !storage.isReady()) continue;
    const fs::path root(QFile::encodeName(storage.rootPath()).toStdString());
    std::error_code error;
    if (!fs::is_directory(root, error)) continue;  // a single file mounted over another
    volumes.push_back({root, storage.name()});
  }
  std::ranges::sort(volumes, [](const Volume& a, const Volume& b) { return a.root < b.root; });
  return volumes;
}

int VolumeHolding(const std::vector<Volume>& volumes, const fs::path& path) {
  int best = -1;
  size_t bestDepth = 0;
  for (size_t i = 0; i < volumes.size(); ++i) {
    if (!Holds(volumes[i].root, path)) continue;
    const size_t depth = static_cast<size_t>(std::distance(volumes[i].root.begin(), volumes[i].root.end()));
    // With "/" and "/home" mounted, "/home/a" matches both; their depths are 1 and 2, so "/home"
    // wins.
    if (best < 0 || depth > bestDepth) {
      best = static_cast<int>(i);
      bestDepth = depth;
    }
  }
  return best;
}

QString VolumeText(const Volume& volume) {
  const QString root = DisplayName(volume.root.native());
  if (volume.label.isEmpty()) return root;
  return QStringLiteral("%1 [%2]").arg(root, volume.label);
}

std::filesystem::path VolumeStartDirectory(const Volume& volume) { return volume.root; }

void RememberVolumeDirectory(const std::filesystem::path&) {}

void ForgetVolumeDirectories() {}
