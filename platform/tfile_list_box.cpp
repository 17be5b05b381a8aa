#include "platform/tfile_list_box.h"

#include <QAccessible>
#include <QKeyEvent>

#include "platform/file_names.h"
#include "platform/item_height_delegate.h"

namespace {

constexpr int kNameRole = Qt::UserRole;

NativeName NameOf(const QListWidgetItem* item) { return NameFromData(item->data(kNameRole)); }

}  // namespace

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemSelectionChanged, this, &TFileListBox::Change);
}

void TFileListBox::SetDirectory(const std::filesystem::path& directory) {
  FDirectory = NormalDirectory(directory);
  Update();
}

void TFileListBox::SetMask(const std::string& mask) {
  FMask = mask;
  Update();
}

void TFileListBox::Update() {
  const bool hadSelection = !selectedItems().isEmpty();
  {
    const QSignalBlocker quiet(this);
    clear();
    if (!FDirectory.empty()) {
      for (const NativeName& name : MatchingFileNames(FDirectory, FMask)) {
        auto* item = new QListWidgetItem(DisplayName(name), this);
        item->setData(kNameRole, NameData(name));
      }
    }
  }
  if (hadSelection) emit Change();
}

std::filesystem::path TFileListBox::FileName() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  if (selected.isEmpty() || FDirectory.empty()) return {};
  return FDirectory / NameOf(selected.front());
}

bool TFileListBox::SelectFile(const NativeName& name) {
  for (int row = 0; row < count(); ++row) {
    if (NameOf(item(row)) == name) {
      setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      return true;
    }
  }
  return false;
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
  // With nothing selected yet (a lone table, say), Down or Up selects the
  // item under the focus, as the directory list, which always has one
  // selected, would move to it.
  if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && event->modifiers() == Qt::NoModifier &&
      selectedItems().isEmpty() && count() > 0) {
    const int row = currentRow() >= 0 ? currentRow() : (event->key() == Qt::Key_Down ? 0 : count() - 1);
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    // The item under the focus did not move, so nothing told a screen
    // reader; the table picked is said as a move to it would say it.
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(row);
    QAccessible::updateAccessibility(&focus);
    QAccessibleEvent selected(this, QAccessible::Selection);
    selected.setChild(row);
    QAccessible::updateAccessibility(&selected);
    return;
  }
  QListWidget::keyPressEvent(event);
}

void TFileListBox::SetItemHeight(int height) { setItemDelegate(new ItemHeightDelegate(height, this)); }
