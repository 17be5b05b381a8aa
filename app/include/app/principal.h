#pragma once

#include <QPointer>
#include <QRect>
#include <QThread>
#include <QWidget>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/scaling.h"

namespace dbf {
class Env;
}

class QComboBox;
class QLabel;
class TBalloonHint;
class TBevel;
class TButton;
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TNeatoMeter;
class TPanel;
namespace dbf {
struct PrefixWalkReport;
}

// The program's one window. It leads through three framed steps: pick the
// table (drive, directory, file), the field that holds the numbers, and the
// old and new first digit; then "Transformer..." runs the change and
// "Quitter" ends the program. The controls are made from the stored layout,
// scaled to the screen's resolution.
class TPrincipal : public QWidget {
  Q_OBJECT

 public:
  // `dpi` is the resolution the stored layout is scaled to.
  explicit TPrincipal(int dpi = ScreenDpi(), QWidget* parent = nullptr);

  // The controls, in the order the window declares them; the window owns them.
  TButton* Transferer = nullptr;
  TButton* Quitter = nullptr;
  TBalloonHint* BalloonHint1 = nullptr;
  TPanel* PanneauInfos = nullptr;
  QLabel* Auteur = nullptr;
  // The bottom panel's line in place of Auteur after a run: what the run did.
  QLabel* Resultat = nullptr;
  TDirectoryListBox* DirectoryListBox1 = nullptr;
  TDriveComboBox* DriveComboBox1 = nullptr;
  TFileListBox* FileListBox1 = nullptr;
  TBevel* Bevel1 = nullptr;
  QLabel* Annuaire = nullptr;
  TBevel* Bevel2 = nullptr;
  QComboBox* ListeChamps = nullptr;
  QLabel* Label1 = nullptr;
  TBevel* Bevel3 = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* PrefixeAvant = nullptr;
  QComboBox* PrefixeApres = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  TNeatoMeter* Progression = nullptr;
  QLabel* Label5 = nullptr;

  // Shows `line` in the bottom panel in place of the credit line, until
  // ShowCredit; a line wider than the panel is shortened in the middle on
  // screen, and RunResult keeps it whole.
  void ShowRunResult(const QString& line);
  // The credit line again, as at start-up.
  void ShowCredit();
  // The last run's line while it is shown; empty while the credit shows.
  QString RunResult() const { return FRunResult; }

  // Whether a transformation is under way (events run nested inside it).
  bool Running() const { return FRunning; }

  // The size of the block of records a run holds in memory
  // (dbf::Context::SetBlockBytes). Unset, as the program leaves it,
  // kWindowBlockBytes, or the engine's own for a table large enough that
  // threads share its records (principal_run.cpp); tests set a small one
  // so that a table of a few records crosses block edges.
  // 32 KiB: a block reaches even a slow disk (1.5 MB/s, a network share)
  // in about 20 ms, the longest the walk waits for it between records.
  static constexpr size_t kWindowBlockBytes = size_t{32} << 10;
  std::optional<size_t> RunBlockBytes() const { return FRunBlockBytes; }
  void SetRunBlockBytes(std::optional<size_t> blockBytes) { FRunBlockBytes = blockBytes; }
  // The system calls of the runs (dbf::Context::SetEnvironment): unset, as
  // the program leaves it, the system itself; tests pass one that fails.
  void SetRunEnvironment(dbf::Env* env) { FRunEnv = env; }
  // How the thread of a run or an undo is started: unset, as the program
  // leaves it, QThread::start; tests pass one that starts nothing, as a
  // system out of threads does.
  void SetThreadStarter(std::function<void(QThread&)> starter) { FStartThread = std::move(starter); }

  // The resolution the layout was scaled to.
  int PixelsPerInch() const { return FPixelsPerInch; }
  // A stored rectangle (120 pixels per inch) at the window's resolution.
  QRect Scaled(const QRect& stored) const { return ScaledRect(stored, FPixelsPerInch); }

 public slots:
  // Closes the window, and with it the program.
  void QuitterClick();
  // Runs the transformation of the selected table.
  void TransfererClick();
  // Lists the fields of the table selected in the file list.
  void FileListBox1Change();
  // Ctrl+Z: undoes the last run of the table last run here (before any run,
  // of the selected table), after asking.
  void AnnulerClick();

 signals:
  // The meter shows `visited` records of the run under way: once at 0 when
  // the walk reaches the records, then each time the run lets the window's
  // pending events run, just before they do.
  void Progressed(qint64 visited);

 protected:
  void showEvent(QShowEvent* event) override;
  // A close asked during a run is kept until the run has closed its table.
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetUpWindow();
  void CreateControls();
  void CreateFrames();
  void CreateMeter();
  void CreateButtons();
  void CreateInfoPanel();
  void CreateFileLists();
  void CreateFieldAndPrefixLists();
  void CreateBalloonHint();
  void NameControls();
  void LinkFileLists();
  void SetTabOrder();
  void PresetDigits();
  void CreateUndoShortcut();
  std::vector<QWidget*> ChoiceControls() const;
  // Disables the controls a user acts with (`frozen` receives them) and
  // marks the window busy; GiveWindowBack lets the input received meanwhile
  // meet them disabled, then enables them again.
  void FreezeWindow(std::vector<QWidget*>& frozen);
  void GiveWindowBack(const std::vector<QWidget*>& frozen);
  // Runs `work` on a thread of its own while the window's events run, until
  // it ends: false, with nothing run, when no thread could be started.
  bool OffTheWindow(const std::function<void()>& work);
  // Runs `work` off the window while the window, frozen, goes on
  // answering: it repaints, and input meets disabled controls. For work
  // that touches no control (an undo); a close asked meanwhile is honoured
  // once it is done. False when no thread could be started.
  bool WhileAnswering(const std::function<void()>& work);
  void HonourCloseAsked();
  // Enabled when a listed table is selected and its chosen field is text; left
  // alone during a run, which gives the button back itself.
  void UpdateTransferer();
  // A run that ended early says so, and a changed table with an index says
  // that the index must be rebuilt; a run done to the end says nothing.
  void ReportRun(const std::filesystem::path& table, const dbf::PrefixWalkReport& report, bool started);
  enum LabelOption { kPlain = 0, kBold = 1, kAutoSize = 2 };
  QLabel* CreateLabel(const QString& caption, const QRect& stored, int options, QWidget* parent);
  QComboBox* CreateDigitList(const QRect& stored);

  int FPixelsPerInch;
  bool FCentred = false;
  bool FRunning = false;
  QPointer<QWidget> FFocusBeforeFreeze;  // while frozen
  bool FCloseAsked = false;
  bool FListAfterRun = false;  // a listing was refused during the run
  std::optional<size_t> FRunBlockBytes;
  dbf::Env* FRunEnv = nullptr;
  std::function<void(QThread&)> FStartThread;
  std::filesystem::path FLastRunTable;  // the table of the last run, for Ctrl+Z
  QString FRunResult;
};

// Where a window of `size` is centred on `screen`.
QPoint CentredTopLeft(const QSize& size, const QRect& screen);
