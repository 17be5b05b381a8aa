/*
 * Turns the outcome of a run, or of its undo, into French sentences, and decides whether a run can
 * be undone at all. The texts are built from the arguments alone; only RunIsUndoable may look
 * further, through FindLastRun. UndoResultLine and UndoFailureMessage switch over the same ends of
 * the same report: the first gives a short line for every end, the second a longer text for every
 * end but Done. Longer texts name the table by TableName, one-line results by FileName.
 */
#include "app/undo_messages.h"

#include <QLocale>

#include "app/run_messages.h"
#include "platform/file_names.h"

namespace {

QString TableName(const std::filesystem::path& table) { return DisplayName(table.native()); }
QString FileName(const std::filesystem::path& table) { return DisplayName(table.filename().native()); }

// Empty when the report carries no error. Callers put it after a blank line and trim the whole, so
// a missing reason leaves no trailing newlines.
QString Reason(const dbf::UndoReport& report) {
  return report.error ? QString::fromUtf8(report.error->message) : QString();
}

}  // namespace

QString UndoQuestion(const std::filesystem::path& table, const dbf::LastRun& run, const dbf::UndoReport& checked) {
  // The field found by the check wins; the run's own record of it serves only when the check gave
  // none.
  const QString field = QString::fromUtf8(checked.field.empty() ? run.field : checked.field);
  // A run stopped before its end did not count what it changed.
  const QString uncounted = QStringLiteral(
      "L'annuler ?\n\nLes enregistrements du champ %2 qu'elle a changés "
      "reprendront leurs caractères d'avant, et la table sa date de mise à jour.");
  // Tested before `counted`, so a run that neither ended nor was counted is described as
  // unfinished. The two pieces are joined before arg() fills %1 and %2 in one pass; a table name
  // that happens to contain "%2" is therefore left alone.
  if (!run.ended)
    return (QStringLiteral("La dernière transformation de l'annuaire « %1 » ne s'est pas terminée (arrêtée, "
                           "programme fermé de force ou panne). ") +
            uncounted)
        .arg(TableName(table), field);
  if (!run.counted)
    return (QStringLiteral("La dernière transformation de l'annuaire « %1 » a été interrompue, puis terminée par une "
                           "relance. ") +
            uncounted)
        .arg(TableName(table), field);
  // Only here are `ended` and `counted` both true, so only this question may quote run.changed.
  return QStringLiteral(
             "Annuler la dernière transformation de l'annuaire « %1 » ?\n\n%2 du champ %3 "
             "reprendront leurs caractères d'avant, et la table sa date de mise à jour.")
      .arg(TableName(table), RecordCountText(run.changed), field);
}

QString UndoResultLine(const std::filesystem::path& table, const dbf::UndoReport& report) {
  // Failed leaves the switch for the last return, which also serves as the answer for a value
  // outside the enumeration.
  switch (report.end) {
    case dbf::UndoEnd::Done: {
      // Short enough for the panel: with one more to undo, the hint takes
      // the place of the word « transformation ».
      const bool stopped = report.interrupted && report.parts == 1;
      // The word « interrompue » appears only for an interrupted run undone in a single part.
      // Interrupted with two parts and nothing left gives « transformation annulée »; with one
      // part it gives « transformation interrompue annulée ».
      const QString what = report.left > 0
                               ? (stopped ? QStringLiteral("interrompue, annulée") : QStringLiteral("annulée"))
                               : (stopped ? QStringLiteral("transformation interrompue annulée")
                                          : QStringLiteral("transformation annulée"));
      // French keeps the singular for 0 as well as 1, hence the test against 2. The count is
      // grouped in the French manner whatever the system's locale.
      const QString line =
          (report.restored < 2 ? QStringLiteral("%1 : %2, %3 numéro remis.")
                               : QStringLiteral("%1 : %2, %3 numéros remis."))
              .arg(FileName(table), what,
                   QLocale(QLocale::French, QLocale::France).toString(static_cast<qlonglong>(report.restored)));
      return report.left > 0 ? line + QStringLiteral(" Ctrl+Z : la précédente.") : line;
    }
    case dbf::UndoEnd::NothingToUndo:
      // « Plus rien » is kept for a table whose runs were undone earlier; otherwise there was
      // nothing to undo in the first place.
      return report.undoneBefore ? QStringLiteral("%1 : plus rien à annuler.").arg(FileName(table))
                                 : QStringLiteral("%1 : rien à annuler.").arg(FileName(table));
    case dbf::UndoEnd::Refused:
      return QStringLiteral("%1 : annulation refusée, l'annuaire est resté tel quel.").arg(FileName(table));
    case dbf::UndoEnd::Failed: break;
  }
  return QStringLiteral("%1 : annulation inachevée.").arg(FileName(table));
}

// An empty optional means the undo succeeded and there is nothing to explain.
std::optional<QString> UndoFailureMessage(const std::filesystem::path& table, const dbf::UndoReport& report) {
  switch (report.end) {
    case dbf::UndoEnd::Done: return std::nullopt;
    case dbf::UndoEnd::NothingToUndo:
      // The sentence has no full stop of its own: %2 brings it, either alone or after the remark
      // that only the last kKeptJobs runs are kept.
      if (report.undoneBefore)
        return QStringLiteral(
                   "Il n'y a plus rien à annuler pour l'annuaire « %1 » : toutes les transformations "
                   "enregistrées de cette table ont été annulées%2")
            .arg(TableName(table), report.olderDropped
                                       ? QStringLiteral(" (les plus anciennes, au-delà des %1 dernières, ne sont pas "
                                                        "gardées).")
                                             .arg(static_cast<qulonglong>(dbf::kKeptJobs))
                                       : QStringLiteral("."));
      return QStringLiteral(
                 "Il n'y a rien à annuler pour l'annuaire « %1 » : aucune transformation de cette table "
                 "n'est enregistrée.")
          .arg(TableName(table));
    case dbf::UndoEnd::Refused:
      return QStringLiteral(
                 "La dernière transformation de l'annuaire « %1 » n'a pas été annulée : il est resté tel "
                 "quel.\n\n%2")
          .arg(TableName(table), Reason(report))
          .trimmed();
    case dbf::UndoEnd::Failed: break;
  }
  // Reached for Failed. Unlike a refusal, the table is now partly restored, so the text tells the
  // user how to finish the undo.
  return QStringLiteral(
             "L'annulation de la dernière transformation de l'annuaire « %1 » n'est pas terminée : une "
             "partie seulement des enregistrements a repris ses caractères d'avant ; Ctrl+Z de nouveau "
             "la termine.\n\n%2")
      .arg(TableName(table), Reason(report))
      .trimmed();
}

QString UndoableRunLine(const QString& runLine, const std::filesystem::path& table,
                        const dbf::PrefixWalkReport& report) {
  const QString hint = QStringLiteral(" Ctrl+Z pour annuler.");
  // Any end but Completed keeps the caller's line and only gains the hint. A completed run drops
  // runLine for a shorter line with its counts: 1 change in 20 visits reads « 1 numéro changé sur
  // 20. », then the hint, whose leading space separates the two.
  if (report.end != dbf::WalkEnd::Completed) return runLine + hint;
  const QLocale french(QLocale::French, QLocale::France);
  const QString changed = report.changed < 2 ? QStringLiteral("%1 : %2 numéro changé sur %3.")
                                             : QStringLiteral("%1 : %2 numéros changés sur %3.");
  return changed.arg(FileName(table), french.toString(static_cast<qlonglong>(report.changed)),
                     french.toString(static_cast<qlonglong>(report.visited))) +
         hint;
}

bool RunIsUndoable(const std::filesystem::path& table, const dbf::PrefixWalkReport& report) {
  // These cases are settled without touching the disk: a refused run, a run that changed nothing,
  // and a run whose journal met an error offer no undo.
  if (report.end == dbf::WalkEnd::Refused || report.changed == 0 || report.journalError) return false;
  // A run that closed its table wrote every change it made and ended its
  // journal (or said why not, above): no need to read that journal back,
  // which on a large table costs a good part of a run. Only a failed run
  // may have stopped before either.
  if (report.end != dbf::WalkEnd::Failed) return true;
  const auto last = dbf::FindLastRun(table);
  // Both layers must hold: the lookup must succeed, and what it returns must itself test true. A
  // failed lookup counts as not undoable.
  return last && *last;
}
