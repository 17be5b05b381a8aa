#include "app/start_path.h"

#include <QTimer>
#include <string_view>
#include <system_error>

#include "app/principal.h"
#include "app/table_fields.h"
#include "platform/file_names.h"
#include "platform/reporter.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tfile_list_box.h"

namespace fs = std::filesystem;

namespace {

// The message of a table that the file list cannot show: why it would not
// open, or, when it would, that only .dbf names are offered.
void ReportUnlisted(const fs::path& path) {
  const auto names = ReadFieldNames(path);
  if (!names) {
    CurrentReporter().ShowError(OpenFailureMessage(path, names.error()));
    return;
  }
  CurrentReporter().ShowError(
      QStringLiteral("L'annuaire « %1 » n'est pas proposé : la liste des annuaires ne montre que les fichiers .dbf.")
          .arg(DisplayName(path.native())));
}

}  // namespace

std::optional<fs::path> StartPathArgument(int argc, char** argv) {
  // "--" ends the options: what follows is a path even if it reads as one.
  const int first = argc >= 2 && argv[1] != nullptr && std::string_view(argv[1]) == "--" ? 2 : 1;
  if (argc <= first || argv[first] == nullptr || argv[first][0] == '\0') return std::nullopt;
#ifdef _WIN32
  // argv is in the ANSI code page, which cannot hold every name; the
  // process's UTF-16 command line can.
  if (const auto wide = WideArgument(first, argv[first])) return fs::path(*wide);
#endif
  return fs::path(argv[first]);
}

void OpenStartPath(TPrincipal& window, const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) {
    // A directory that cannot be read is said by the directory list itself.
    window.DirectoryListBox1->SetDirectory(path);
    return;
  }
  // The parent as the system resolves it, the name as it was given: a link
  // to a table is selected under its own name.
  const fs::path absolute = fs::absolute(path, error);
  const fs::path parent = fs::weakly_canonical(absolute.parent_path(), error);
  const fs::path shown = error ? absolute : parent / absolute.filename();
  if (fs::is_directory(parent, error) && !window.DirectoryListBox1->SetDirectory(parent)) return;
  if (fs::exists(shown, error) && window.FileListBox1->SelectFile(shown.filename().native())) {
    return;  // listed, or refused with its message, by FileListBox1Change
  }
  ReportUnlisted(shown);
}

void OpenStartPathWhenShown(TPrincipal& window, const fs::path& path) {
  QTimer::singleShot(0, &window, [&window, path] { OpenStartPath(window, path); });
}
