/*
 * Keeps a combo box of mounted volumes in step with an attached directory list. A choice goes
 * through VolumeChosen to the list's SetDirectory, and the resulting DirectoryChanged signal comes
 * back to remember the directory and select the volume that holds it. Combo indexes are positions
 * in FVolumes, so the two are refilled together.
 */
#include "platform/tdrive_combo_box.h"

#include <algorithm>
#include <utility>

#include "platform/tdirectory_list_box.h"

namespace fs = std::filesystem;

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent), FVolumes(MountedVolumes()) {
  for (const Volume& volume : FVolumes) addItem(VolumeText(volume));
  std::error_code error;
  ShowVolumeHolding(fs::current_path(error));
  connect(this, &QComboBox::activated, this, &TDriveComboBox::VolumeChosen);
}

void TDriveComboBox::SetDirList(TDirectoryListBox* dirList) {
  if (FDirList != nullptr) disconnect(FDirList, nullptr, this, nullptr);
  FDirList = dirList;
  if (FDirList == nullptr) return;
  connect(FDirList, &TDirectoryListBox::DirectoryChanged, this, [this] {
    RememberVolumeDirectory(FDirList->Directory());
    ShowVolumeHolding(FDirList->Directory());
  });
  if (!FDirList->Directory().empty()) ShowVolumeHolding(FDirList->Directory());
}

void TDriveComboBox::UpdateVolumes() {
  std::vector<Volume> volumes = MountedVolumes();
  const auto same = [](const Volume& a, const Volume& b) { return a.root == b.root && a.label == b.label; };
  if (std::equal(volumes.begin(), volumes.end(), FVolumes.begin(), FVolumes.end(), same)) return;
  // Must be taken before FVolumes is replaced and the box cleared, because Drive() reads both.
  const fs::path shown = FDirList != nullptr ? FDirList->Directory() : Drive();
  FVolumes = std::move(volumes);
  const QSignalBlocker quiet(this);
  clear();
  for (const Volume& volume : FVolumes) addItem(VolumeText(volume));
  ShowVolumeHolding(shown);
}

void TDriveComboBox::showPopup() {
  UpdateVolumes();
  QComboBox::showPopup();
}

fs::path TDriveComboBox::Drive() const {
  const int index = currentIndex();
  if (index < 0 || index >= static_cast<int>(FVolumes.size())) return {};
  return FVolumes[static_cast<size_t>(index)].root;
}

void TDriveComboBox::SetDrive(const fs::path& root) {
  const int index = VolumeHolding(FVolumes, root);
  // Called directly, since changing the index from code does not emit activated.
  if (index >= 0) VolumeChosen(index);
}

void TDriveComboBox::ShowVolumeHolding(const fs::path& path) {
  const QSignalBlocker quiet(this);
  // When no volume holds the path, the index is -1 and the box shows no selection.
  setCurrentIndex(VolumeHolding(FVolumes, path));
}

void TDriveComboBox::VolumeChosen(int index) {
  if (index < 0 || index >= static_cast<int>(FVolumes.size())) return;
  const Volume& volume = FVolumes[static_cast<size_t>(index)];
  const QSignalBlocker quiet(this);
  setCurrentIndex(index);
  if (FDirList == nullptr) return;
  // Choosing the volume already shown keeps its current directory instead of moving to the start
  // directory.
  if (VolumeHolding(FVolumes, FDirList->Directory()) == index) return;  // already on it
  // A drive whose directory is gone (or a medium taken out) opens its root;
  // a root that cannot be read leaves the lists where they were, and this
  // list on the volume that holds them.
  if (FDirList->SetDirectory(VolumeStartDirectory(volume))) return;
  if (!FDirList->SetDirectory(volume.root)) ShowVolumeHolding(FDirList->Directory());
}
