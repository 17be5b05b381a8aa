#pragma once

#include <QListWidget>
#include <filesystem>
#include <string>

#include "platform/file_names.h"

// The names of one directory's files that match a mask, sorted. Each item
// keeps its name as the system gave it (bytes, or UTF-16 on Windows), so
// FileName() finds the very file that is shown.
// Reloading it (a new directory or mask) leaves no file selected.
class TFileListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TFileListBox(QWidget* parent);

  std::filesystem::path Directory() const { return FDirectory; }
  void SetDirectory(const std::filesystem::path& directory);

  std::string Mask() const { return FMask; }
  void SetMask(const std::string& mask);

  // Reads the directory again.
  void Update();

  // The full path of the selected file, or an empty path when none is.
  std::filesystem::path FileName() const;

  // Selects the file of that name (as the system keeps it); returns whether
  // it is listed.
  bool SelectFile(const NativeName& name);

  // Each item's height; 0 leaves the style's.
  void SetItemHeight(int height);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 signals:
  // The selection has changed, reloading included.
  void Change();

 private:
  std::filesystem::path FDirectory;
  std::string FMask = "*.*";
};
