#pragma once

#include <QComboBox>
#include <filesystem>
#include <vector>

#include "platform/volumes.h"

class TDirectoryListBox;

// The mounted volumes. Choosing one opens its root (on Windows, the drive's
// current directory) in the linked directory
// list; the list's own changes of directory select the volume holding it.
class TDriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TDriveComboBox(QWidget* parent);

  void SetDirList(TDirectoryListBox* dirList);

  // Where the selected volume is mounted; empty when none is selected.
  std::filesystem::path Drive() const;
  // Selects the volume holding `path` and opens its root in the directory
  // list when that is not already on it.
  void SetDrive(const std::filesystem::path& root);

  const std::vector<Volume>& Volumes() const { return FVolumes; }

  // Reads the mounted volumes again (a drive added since, a medium put in
  // or taken out), keeping the one holding the directory list's directory.
  void UpdateVolumes();

  // Opening the list brings it up to date first.
  void showPopup() override;

 private:
  void ShowVolumeHolding(const std::filesystem::path& path);
  void VolumeChosen(int index);

  std::vector<Volume> FVolumes;
  TDirectoryListBox* FDirList = nullptr;
};
