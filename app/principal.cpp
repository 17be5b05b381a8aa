#include "app/principal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/accessibility.h"
#include "app/field_list.h"
#include "app/principal_layout.h"
#include "app/result_line.h"
#include "app/table_fields.h"
#include "app/version.h"
#include "balloon/tballoonhint.h"
#include "feedback/tneatometer.h"
#include "platform/file_names.h"
#include "platform/fonts.h"
#include "platform/hint_text.h"
#include "platform/item_height_delegate.h"
#include "platform/reporter.h"
#include "platform/status_line.h"
#include "platform/tbevel.h"
#include "platform/tbutton.h"
#include "platform/tcolor.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tdrive_combo_box.h"
#include "platform/tfile_list_box.h"
#include "platform/tpanel.h"

namespace layout = principal_layout;

namespace {

constexpr int kDigitCount = 10;
constexpr int kPresetOldDigit = 0;
constexpr int kPresetNewDigit = 7;

QFont WindowFont(int dpi) {
  QFont font = DesktopSansFont();
  font.setPixelSize(ScaleToDpi(layout::kFontHeight, dpi));
  return font;
}

// An auto-sized caption keeps its stored width unless the face in use needs
// more, so that it is never cut.
int AutoSizedWidth(int storedWidth, const QFontMetrics& metrics, const QString& caption) {
  return std::max(storedWidth, metrics.horizontalAdvance(caption));
}

// BalloonHint1's stored font. The window's scaling reaches only its
// controls, so the height stays 17 pixels at every resolution.
TBalloonFont BalloonHint1Font() {
  TBalloonFont font;
  font.face = QFont(QStringLiteral("System"));
  font.face.setPixelSize(17);
  font.color = clWindowText;
  return font;
}

void SetHintShown(QWidget* control, const QString& hint) {
  SetHint(control, hint);
  SetShowHint(control, true);
}

}  // namespace

QPoint CentredTopLeft(const QSize& size, const QRect& screen) {
  return QPoint(screen.x() + (screen.width() - size.width()) / 2, screen.y() + (screen.height() - size.height()) / 2);
}

TPrincipal::TPrincipal(int dpi, QWidget* parent) : QWidget(parent), FPixelsPerInch(dpi) {
  SetUpWindow();
  CreateControls();
  NameControls();
  LinkFileLists();
  SetTabOrder();
  MakeAccessible(*this);
  CreateUndoShortcut();
}

void TPrincipal::SetUpWindow() {
  // A fixed frame: on Windows a window's frame can be dragged to another
  // size unless it is said fixed, whatever its fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle(QStringLiteral("Transformation des Korvane"));
  setFixedSize(ScaleToDpi(layout::kClientSize.width(), FPixelsPerInch),
               ScaleToDpi(layout::kClientSize.height(), FPixelsPerInch));
  setFont(WindowFont(FPixelsPerInch));
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, ColorToQColor(clBlack));
  setPalette(colours);
  SetShowHint(this, false);
}

// The stored creation order: later controls lie over earlier ones.
void TPrincipal::CreateControls() {
  CreateFrames();
  CreateMeter();
  // The number's caption, made between the meter and the buttons.
  Label5 = CreateLabel(QStringLiteral("&Numéro :"), layout::kLabel5, kPlain, this);
  CreateButtons();
  CreateInfoPanel();
  CreateFileLists();
  CreateFieldAndPrefixLists();
  CreateBalloonHint();
}

// The three lowered frames of the steps, each with its title, and the
// captions of the two prefixes.
void TPrincipal::CreateFrames() {
  Bevel1 = new TBevel(this, TBevelStyle::bsLowered);
  Bevel1->setGeometry(Scaled(layout::kBevel1));
  Annuaire = CreateLabel(QStringLiteral(" 1. Annuaire "), layout::kAnnuaire, kBold | kAutoSize, this);
  Bevel2 = new TBevel(this, TBevelStyle::bsLowered);
  Bevel2->setGeometry(Scaled(layout::kBevel2));
  Label1 = CreateLabel(QStringLiteral(" 2. Champ "), layout::kLabel1, kBold | kAutoSize, this);
  Bevel3 = new TBevel(this, TBevelStyle::bsLowered);
  Bevel3->setGeometry(Scaled(layout::kBevel3));
  Label2 = CreateLabel(QStringLiteral(" 3. Préfixe "), layout::kLabel2, kBold | kAutoSize, this);
  Label3 = CreateLabel(QStringLiteral("A&vant :"), layout::kLabel3, kPlain, this);
  Label4 = CreateLabel(QStringLiteral("A&près :"), layout::kLabel4, kPlain, this);
}

void TPrincipal::CreateMeter() {
  // Hidden at 0 % until a transformation runs; the stored values go through
  // the setters in their stored order.
  Progression = new TNeatoMeter(this);
  Progression->setGeometry(Scaled(layout::kProgression));
  Progression->SetCompleted(0);
  Progression->SetPercent(0);
  Progression->setVisible(false);
  Progression->SetBevelDepth(2);
  Progression->SetUseFontColor(true);
}

void TPrincipal::CreateButtons() {
  Transferer = new TButton(QStringLiteral("&Transformer..."), this);
  Transferer->setGeometry(Scaled(layout::kTransferer));
  Transferer->setEnabled(false);
  SetHintShown(Transferer, QStringLiteral("Lance la transformation des préfixes|"
                                          "Lance la transformation des préfixes"));
  connect(Transferer, &QPushButton::clicked, this, &TPrincipal::TransfererClick);

  Quitter = new TButton(QStringLiteral("&Quitter"), this);
  Quitter->setGeometry(Scaled(layout::kQuitter));
  Quitter->SetCancel(true);
  // Follows the window's hint switch, which is off: this hint never shows.
  SetHint(Quitter, QStringLiteral("Sortie du programme"));
  connect(Quitter, &QPushButton::clicked, this, &TPrincipal::QuitterClick);
}

// The raised panel along the bottom edge: the author's line, and the result
// of a run laid over it, hidden until there is one.
void TPrincipal::CreateInfoPanel() {
  PanneauInfos = new TPanel(this, TBevelStyle::bsRaised);
  const QRect panel = Scaled(layout::kPanneauInfos);
  PanneauInfos->setGeometry(0, height() - panel.height(), width(), panel.height());
  Auteur = CreateLabel(
      QStringLiteral("Korvane %1 — © 2026 l'équipe Korvane").arg(QString::fromUtf8(version::kFileVersion)),
      layout::kAuteur, kPlain, PanneauInfos);
  Auteur->setGeometry(AlignedBottomInPanel(PanneauInfos->size(), Scaled(layout::kAuteur).height()));
  Auteur->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Auteur->setAutoFillBackground(false);
  Resultat = CreateLabel(QString(), layout::kAuteur, kPlain, PanneauInfos);
  Resultat->setGeometry(Auteur->geometry());
  Resultat->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Resultat->setAutoFillBackground(false);
  QFont resultFont = Resultat->font();
  resultFont.setPixelSize(ScaleToDpi(layout::kResultFontHeight, FPixelsPerInch));
  Resultat->setFont(resultFont);
  Resultat->setVisible(false);
}

// The folder, the drive and the tables in the folder.
void TPrincipal::CreateFileLists() {
  const int itemHeight = ScaleToDpi(layout::kItemHeight, FPixelsPerInch);
  DirectoryListBox1 = new TDirectoryListBox(this);
  DirectoryListBox1->setGeometry(Scaled(layout::kDirectoryListBox1));
  DirectoryListBox1->SetItemHeight(itemHeight);
  SetHintShown(DirectoryListBox1, QStringLiteral("Répertoire qui contient les annuaires|"
                                                 "Répertoire qui contient les annuaires"));

  DriveComboBox1 = new TDriveComboBox(this);
  DriveComboBox1->setGeometry(Scaled(layout::kDriveComboBox1));
  SetHintShown(DriveComboBox1, QStringLiteral("Disque où se trouvent le(s) annuaire(s)|"
                                              "Disque où se trouvent les annuaires"));

  FileListBox1 = new TFileListBox(this);
  FileListBox1->setGeometry(Scaled(layout::kFileListBox1));
  FileListBox1->SetMask("*.dbf");
  FileListBox1->SetItemHeight(itemHeight);
  SetHintShown(FileListBox1, QStringLiteral("Nom de l'annuaire à transformer|Nom de l'annuaire à transformer"));
  connect(FileListBox1, &TFileListBox::Change, this, &TPrincipal::FileListBox1Change);
}

void TPrincipal::CreateFieldAndPrefixLists() {
  const int itemHeight = ScaleToDpi(layout::kItemHeight, FPixelsPerInch);
  ListeChamps = new FieldComboBox(this);
  ListeChamps->setGeometry(Scaled(layout::kListeChamps));
  ListeChamps->setItemDelegate(new ItemHeightDelegate(itemHeight, ListeChamps));
  // A field that is not text cannot be run.
  connect(ListeChamps, &QComboBox::currentIndexChanged, this, [this] { UpdateTransferer(); });
  SetHintShown(ListeChamps, QStringLiteral("Nom du champ sur lequel va porter la transformation du préfixe|"
                                           "Nom du champ sur lequel va porter la transformation du préfixe"));

  PrefixeAvant = CreateDigitList(layout::kPrefixeAvant);
  SetHintShown(PrefixeAvant,
               QStringLiteral("Ancien préfixe. Le numéro ne sera transformé que s'il commence par ce chiffre|"
                              "Ancien préfixe. Le numéro ne sera transformé que s'il commence par ce chiffre"));
  PrefixeApres = CreateDigitList(layout::kPrefixeApres);
  SetHintShown(PrefixeApres, QStringLiteral("Nouveau préfixe. Ce sera le premier chiffre du nouveau numéro|"
                                            "Nouveau préfixe. Ce sera le premier chiffre du nouveau numéro"));
}

void TPrincipal::CreateBalloonHint() {
  // Made last. Being made already switches the application's hints to
  // balloons; the stored values follow in their stored order, and the
  // stored Active makes the hint window once more. With Style left at
  // hsDefault, its font and colours do not reach the balloons.
  BalloonHint1 = new TBalloonHint(this);
  BalloonHint1->setObjectName(QStringLiteral("BalloonHint1"));
  BalloonHint1->SetBorderColor(clBlack);
  BalloonHint1->SetColor(kHintYellow);
  BalloonHint1->SetFont(BalloonHint1Font());
  BalloonHint1->SetMaxWidth(-4);
  BalloonHint1->SetOperation(boDefault);
  BalloonHint1->SetPosition(bpAboveRight);
  BalloonHint1->SetShadowDepth(8);
  BalloonHint1->SetShape(bsRoundRect);
  BalloonHint1->SetActive(true);
}

// Each control answers to its field's name (findChild, style sheets, tests).
void TPrincipal::NameControls() {
  const std::pair<QWidget*, const char*> names[] = {
      {Transferer, "Transferer"},
      {Quitter, "Quitter"},
      {PanneauInfos, "PanneauInfos"},
      {Auteur, "Auteur"},
      {Resultat, "Resultat"},
      {DirectoryListBox1, "DirectoryListBox1"},
      {DriveComboBox1, "DriveComboBox1"},
      {FileListBox1, "FileListBox1"},
      {Bevel1, "Bevel1"},
      {Annuaire, "Annuaire"},
      {Bevel2, "Bevel2"},
      {ListeChamps, "ListeChamps"},
      {Label1, "Label1"},
      {Bevel3, "Bevel3"},
      {Label2, "Label2"},
      {PrefixeAvant, "PrefixeAvant"},
      {PrefixeApres, "PrefixeApres"},
      {Label3, "Label3"},
      {Label4, "Label4"},
      {Label5, "Label5"},
  };
  for (const auto& [control, name] : names) control->setObjectName(QString::fromLatin1(name));
  setObjectName(QStringLiteral("Principal"));
}

// The drive list drives the directory list, which drives the file list;
// they start on the process's current directory, unless that is the
// program's own folder (a menu's shortcut, the program opened where it was
// installed): then on the user's documents.
void TPrincipal::LinkFileLists() {
  DirectoryListBox1->SetFileList(FileListBox1);
  DriveComboBox1->SetDirList(DirectoryListBox1);
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  const QString programFolder = QCoreApplication::applicationDirPath();
  std::error_code ignored;
  if (!error && !programFolder.isEmpty() &&
      std::filesystem::equivalent(current, std::filesystem::path(programFolder.toStdU16String()), ignored)) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && std::filesystem::is_directory(documents.toStdU16String(), ignored)) {
      current = std::filesystem::path(documents.toStdU16String());
    }
  }
  if (error || !DirectoryListBox1->SetDirectory(current)) DirectoryListBox1->SetDirectory("/");
}

void TPrincipal::SetTabOrder() {
  const QWidget* order[] = {Transferer,   Quitter,     PanneauInfos, DirectoryListBox1, DriveComboBox1,
                            FileListBox1, ListeChamps, PrefixeAvant, PrefixeApres};
  for (size_t i = 1; i < std::size(order); ++i) {
    setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
  }
}

QLabel* TPrincipal::CreateLabel(const QString& caption, const QRect& stored, int options, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Opaque: a caption across a frame's edge interrupts its line.
  label->setAutoFillBackground(true);
  if (options & kBold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  QRect place = Scaled(stored);
  if (options & kAutoSize) place.setWidth(AutoSizedWidth(place.width(), label->fontMetrics(), caption));
  label->setGeometry(place);
  return label;
}

QComboBox* TPrincipal::CreateDigitList(const QRect& stored) {
  auto* list = new QComboBox(this);
  list->setGeometry(Scaled(stored));
  list->setMaxVisibleItems(kDigitCount);
  for (int digit = 0; digit < kDigitCount; ++digit) list->addItem(QString::number(digit));
  list->setCurrentIndex(-1);
  return list;
}

void TPrincipal::QuitterClick() { close(); }

void TPrincipal::ShowRunResult(const QString& line) {
  FRunResult = line;
  // The line names the table it speaks of first: the one last run, or the
  // one selected (an undo before any run).
  QString name;
  for (const std::filesystem::path& table : {FLastRunTable, FileListBox1->FileName()}) {
    const QString candidate = DisplayName(table.filename().native());
    if (!candidate.isEmpty() && line.startsWith(candidate)) name = candidate;
    if (!name.isEmpty()) break;
  }
  Resultat->setText(FittedResultLine(line, name, Resultat->fontMetrics(), Resultat->width()));
  // Whole on demand, in a hint and for a screen reader.
  SetHint(Resultat, line + u'|' + line);
  SetShowHint(Resultat, true);
  Auteur->setVisible(false);
  Resultat->setVisible(true);
  AnnounceStatus(Resultat, line);
}

void TPrincipal::ShowCredit() {
  FRunResult.clear();
  Resultat->setVisible(false);
  Resultat->clear();
  SetHint(Resultat, QString());
  SetShowHint(Resultat, false);
  AnnounceStatus(Resultat, QString());
  Auteur->setVisible(true);
}

void TPrincipal::FileListBox1Change() {
  const std::filesystem::path table = FileListBox1->FileName();
  // The panel's line and the fields spoke of the table listed before; with
  // no table selected (a folder without one), nothing may be run.
  ShowCredit();
  if (!FileExists(table)) {
    ListeChamps->clear();
    UpdateTransferer();
    return;
  }
  const auto names = ReadFieldNames(table);
  if (!names) {
    // What the window shows must belong to the selected table: the fields of
    // the one listed before would send a run to this table with their name.
    ListeChamps->clear();
    UpdateTransferer();
    // Refused because the run holds it, most likely: listed again once the
    // run is done.
    if (FRunning) FListAfterRun = true;
    CurrentReporter().ShowError(OpenFailureMessage(table, names.error()));
    return;
  }
  FillFieldList(*ListeChamps, *names);
  // A listing nested in a run leaves the digits and the button to the run:
  // the run read its digits once, when it started, and the lists must go on
  // showing them, not a preset the run does not use; and no second run may
  // start inside the first.
  if (FRunning) return;
  PresetDigits();
  UpdateTransferer();
}

void TPrincipal::UpdateTransferer() {
  if (FRunning) return;
  Transferer->setEnabled(FileExists(FileListBox1->FileName()) && ListeChamps->count() > 0 &&
                         !FieldListedAsNotText(*ListeChamps, ListeChamps->currentIndex()));
}

void TPrincipal::PresetDigits() {
  PrefixeAvant->setCurrentIndex(kPresetOldDigit);
  PrefixeApres->setCurrentIndex(kPresetNewDigit);
}

void TPrincipal::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FCentred) return;
  FCentred = true;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(CentredTopLeft(frameGeometry().size(), screen->geometry()));
  }
}
