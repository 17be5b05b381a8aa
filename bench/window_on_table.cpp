/*
 * Drives the window's own controls in a user's order: the folder is opened before the file is
 * looked for, and the field and digits come last.
 */
#include "bench/window_on_table.h"

#include <QComboBox>
#include <QCoreApplication>
#include <cstdio>
#include "app/principal.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tfile_list_box.h"

namespace bench {

bool ShowOnTable(TPrincipal& window, const std::filesystem::path& table, int before, int after) {
  window.show();
  QCoreApplication::processEvents();
  window.DirectoryListBox1->SetDirectory(table.parent_path());
  if (!window.FileListBox1->SelectFile(table.filename().string())) {
    std::fprintf(stderr, "the window does not list %s\n", table.c_str());
    return false;
  }
  window.ListeChamps->setCurrentIndex(window.ListeChamps->findText("TEL"));
  // The digits serve directly as list indexes: 0 and 7 pick the first and eighth entries.
  window.PrefixeAvant->setCurrentIndex(before);
  window.PrefixeApres->setCurrentIndex(after);
  return true;
}

}  // namespace bench
