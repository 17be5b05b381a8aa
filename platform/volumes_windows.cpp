// The drive letters of Windows, each with its own current directory.
#include <windows.h>

#include <array>
#include <cwctype>
#include <map>

#include "platform/file_names.h"
#include "platform/volumes.h"

namespace fs = std::filesystem;

namespace {

// The letter of a path's drive ("C:"), upper case, or 0 when it has none
// (a UNC path, a relative one).
wchar_t DriveLetter(const fs::path& path) {
  const std::wstring name = path.root_name().native();
  if (name.size() != 2 || name[1] != L':' || !std::iswalpha(name[0])) return 0;
  return static_cast<wchar_t>(std::towupper(name[0]));
}

// The name of the drive's volume, else the name of its kind ("Disque
// local"); empty when no medium is in a drive of an unknown kind.
QString VolumeLabel(const fs::path& root) {
  // No "insert a disk" box for an empty floppy or card reader.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  std::array<wchar_t, MAX_PATH + 1> label{};
  const BOOL read = GetVolumeInformationW(root.c_str(), label.data(), static_cast<DWORD>(label.size()), nullptr,
                                          nullptr, nullptr, nullptr, 0);
  SetErrorMode(oldMode);
  if (read && label[0] != L'\0') return QString::fromWCharArray(label.data());
  // A volume without a name is named by its kind, as the desktop does.
  switch (GetDriveTypeW(root.c_str())) {
    case DRIVE_FIXED: return QStringLiteral("Disque local");
    case DRIVE_REMOVABLE: return QStringLiteral("Disque amovible");
    case DRIVE_REMOTE: return QStringLiteral("Lecteur réseau");
    case DRIVE_CDROM: return QStringLiteral("Lecteur de CD");
    case DRIVE_RAMDISK: return QStringLiteral("Disque virtuel");
    default: return QString();
  }
}

// The directory each drive was last left in. A drive not yet visited starts
// where Windows says its current directory is.
std::map<wchar_t, fs::path>& DriveDirectories() {
  static std::map<wchar_t, fs::path> directories;
  return directories;
}

}  // namespace

std::vector<Volume> MountedVolumes() {
  std::vector<Volume> volumes;
  const DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if ((drives & (DWORD{1} << i)) == 0) continue;
    const fs::path root(std::wstring{static_cast<wchar_t>(L'A' + i), L':', L'\\'});
    volumes.push_back({root, VolumeLabel(root)});
  }
  return volumes;
}

int VolumeHolding(const std::vector<Volume>& volumes, const fs::path& path) {
  const wchar_t letter = DriveLetter(path);
  if (letter == 0) return -1;
  for (size_t i = 0; i < volumes.size(); ++i)
    if (DriveLetter(volumes[i].root) == letter) return static_cast<int>(i);
  return -1;
}

QString VolumeText(const Volume& volume) {
  const QString drive = DisplayName(volume.root.root_name().native()).toLower();
  if (volume.label.isEmpty()) return drive;
  return QStringLiteral("%1 [%2]").arg(drive, volume.label);
}

fs::path VolumeStartDirectory(const Volume& volume) {
  const wchar_t letter = DriveLetter(volume.root);
  if (letter == 0) return volume.root;
  if (const auto kept = DriveDirectories().find(letter); kept != DriveDirectories().end()) return kept->second;
  // "C:" alone is drive C's current directory.
  const std::wstring relative{letter, L':'};
  // The size first (a buffer of 32768 or more is too big for some systems).
  const DWORD size = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
  if (size == 0) return volume.root;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(relative.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return volume.root;
  full.resize(length);
  return fs::path(full);
}

void RememberVolumeDirectory(const fs::path& directory) {
  if (const wchar_t letter = DriveLetter(directory)) DriveDirectories()[letter] = directory;
}

void ForgetVolumeDirectories() { DriveDirectories().clear(); }
