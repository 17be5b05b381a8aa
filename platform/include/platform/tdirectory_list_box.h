#pragma once

#include <QListWidget>
#include <QString>
#include <filesystem>
#include <system_error>

class TFileListBox;

// The current directory's ancestors from the root down, the directory itself
// (selected), then its sub-directories, each indented one step deeper than
// its parent. A double-click or Enter on an item opens that directory; a
// linked file list follows every change of directory.
class TDirectoryListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TDirectoryListBox(QWidget* parent);

  std::filesystem::path Directory() const { return FDirectory; }
  // Opens `directory`; returns false, changing nothing, when it is not one,
  // or when it cannot be read, which the current reporter is told.
  bool SetDirectory(const std::filesystem::path& directory);

  void SetFileList(TFileListBox* fileList);

  // Each item's height; 0 leaves the style's.
  void SetItemHeight(int height);

  // The directory that an item stands for.
  std::filesystem::path ItemDirectory(int row) const;

 signals:
  void DirectoryChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OpenItem(QListWidgetItem* item);
  void Fill();

  std::filesystem::path FDirectory;
  TFileListBox* FFileList = nullptr;
};

// What the user reads when `directory` cannot be read.
QString UnreadableDirectoryMessage(const std::filesystem::path& directory, const std::error_code& error);
