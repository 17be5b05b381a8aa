/*
 * Shows a directory as an indented path, one row per step from the root, followed by its
 * subdirectories. A double click or Enter leads through OpenItem to SetDirectory, which checks
 * that the directory can be read before it changes FDirectory. It then refills the rows, moves the
 * attached file list and emits DirectoryChanged last, so listeners find both lists on the new
 * directory. Rows carry their native path as data, and navigation relies on that rather than on
 * the displayed text.
 */
#include "platform/tdirectory_list_box.h"

#include <QKeyEvent>
#include <QStyle>
#include <system_error>

#include "platform/file_names.h"
#include "platform/item_height_delegate.h"
#include "platform/reporter.h"
#include "platform/tfile_list_box.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kIndentStep = 10;

QString ShownName(const fs::path& directory) {
  // A root such as "/" has no file name of its own, so its root path is shown.
  if (!directory.has_relative_path()) return DisplayName(directory.root_path().native());
  return DisplayName(directory.filename().native());
}

}  // namespace

QString UnreadableDirectoryMessage(const fs::path& directory, const std::error_code& error) {
  const QString name = DisplayName(directory.native());
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return QStringLiteral(
               "Le répertoire « %1 » ne peut pas être lu : vous n'avez pas le droit d'en lire le "
               "contenu.")
        .arg(name);
  }
  return QStringLiteral("Le répertoire « %1 » ne peut pas être lu.").arg(name);
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new ItemHeightDelegate(0, this, kIndentStep));
  connect(this, &QListWidget::itemDoubleClicked, this, &TDirectoryListBox::OpenItem);
}

bool TDirectoryListBox::SetDirectory(const fs::path& directory) {
  const fs::path normal = NormalDirectory(directory);
  std::error_code error;
  // A missing path or a plain file is refused without a message, and the rows stay as they are.
  if (!fs::is_directory(normal, error)) return false;
  // A directory that cannot be read would look empty; the lists stay on the
  // last one that could, and so does the selection that was moved to it:
  // the tree and the file list show the same directory.
  if (fs::directory_iterator(normal, error); error) {
    // Refilling puts the selection back on FDirectory. Before the first successful call there is
    // no directory to go back to.
    if (!FDirectory.empty()) Fill();
    CurrentReporter().ShowError(UnreadableDirectoryMessage(normal, error));
    return false;
  }
  FDirectory = normal;
  Fill();
  if (FFileList != nullptr) FFileList->SetDirectory(FDirectory);
  emit DirectoryChanged();
  return true;
}

void TDirectoryListBox::SetFileList(TFileListBox* fileList) {
  FFileList = fileList;
  if (FFileList != nullptr && !FDirectory.empty()) FFileList->SetDirectory(FDirectory);
}

void TDirectoryListBox::SetItemHeight(int height) {
  setItemDelegate(new ItemHeightDelegate(height, this, kIndentStep));
}

fs::path TDirectoryListBox::ItemDirectory(int row) const {
  const QListWidgetItem* it = item(row);
  if (it == nullptr) return {};
  return fs::path(NameFromData(it->data(kPathRole)));
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OpenItem(currentItem());
    return;
  }
  QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::OpenItem(QListWidgetItem* item) {
  if (item == nullptr) return;
  // The path is copied out of the item first, because Fill deletes the items, this one included,
  // while SetDirectory runs.
  SetDirectory(ItemDirectory(row(item)));
}

void TDirectoryListBox::Fill() {
  // Keeps clearing and refilling from being reported as selection changes.
  const QSignalBlocker quiet(this);
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  int level = 0;
  for (const fs::path& step : PathFromRoot(FDirectory)) {
    auto* item = new QListWidgetItem(open, ShownName(step), this);
    item->setData(kPathRole, NameData(step.native()));
    // Three steps get levels 0, 1 and 2, which leaves level at 3, the indent of the subdirectories
    // below.
    item->setData(ItemHeightDelegate::kIndentRole, level++);
  }
  // The last step is FDirectory itself; its row must be noted before the subdirectories are
  // appended.
  const int current = count() - 1;
  for (const NativeName& name : SubdirectoryNames(FDirectory)) {
    auto* item = new QListWidgetItem(closed, DisplayName(name), this);
    item->setData(kPathRole, NameData((FDirectory / name).native()));
    item->setData(ItemHeightDelegate::kIndentRole, level);
  }
  setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
  scrollToItem(item(current));
}
