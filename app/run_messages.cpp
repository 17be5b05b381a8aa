/*
 * Turns the report of a run into the French text the user reads: a one-line result for every
 * outcome, and a longer message when the run did not complete. Both first separate a run that left
 * the table as it was from one stopped among its records, using `started` together with the
 * report's end, so the two texts agree. Nothing is kept between calls.
 */
#include "app/run_messages.h"

#include <QLocale>

#include "app/table_fields.h"
#include "platform/file_names.h"

namespace {

QString TableName(const std::filesystem::path& table) { return DisplayName(table.native()); }

// Empty when the report carries no error; the callers' trimmed() then removes the blank line left
// in front of it.
QString Reason(const dbf::PrefixWalkReport& report) {
  return report.error ? QString::fromUtf8(report.error->message) : QString();
}

// These two errors concern the chosen field, so RunFailureMessage keeps them away from the message
// for a table that would not open.
bool RefusedAtTheField(const dbf::PrefixWalkReport& report) {
  return report.error &&
         (report.error->kind == dbf::ErrorKind::NoSuchField || report.error->kind == dbf::ErrorKind::UnsupportedField);
}

// The locale is fixed, so digit grouping matches the French text whatever the system's settings.
QString FrenchNumber(int64_t count) {
  return QLocale(QLocale::French, QLocale::France).toString(static_cast<qlonglong>(count));
}

}  // namespace

QString RecordCountText(int64_t count) {
  const QString number = FrenchNumber(count);
  // French keeps the singular below two.
  return count < 2 ? QStringLiteral("%1 enregistrement").arg(number) : QStringLiteral("%1 enregistrements").arg(number);
}

QString RunResultLine(const std::filesystem::path& table, const QString& field, const QString& oldDigit,
                      const dbf::PrefixWalkReport& report, bool started) {
  const QString name = DisplayName(table.filename().native());
  if (!started || report.end == dbf::WalkEnd::Refused) {
    return QStringLiteral("%1 : non transformé, l'annuaire est resté tel quel.").arg(name);
  }
  if (report.end != dbf::WalkEnd::Completed) {
    // One arg() call with several strings fills the places in a single pass, so a "%2" inside a
    // file name is left alone.
    return QStringLiteral("%1 : transformation inachevée, arrêtée après %2 sur %3.")
        .arg(name, RecordCountText(report.visited), FrenchNumber(report.recordCount));
  }
  // Still holds its %1, filled in the last return; zero has returned by then, so only 1 takes the
  // singular there.
  const QString visited = report.visited < 2 ? QStringLiteral("%1 enregistrement parcouru")
                                             : QStringLiteral("%1 enregistrements parcourus");
  // Tested before `changed`, which is also 0 for an empty table and would give the message about
  // the digit instead.
  if (report.visited == 0) return QStringLiteral("%1 : l'annuaire est vide, aucun numéro changé.").arg(name);
  if (report.changed == 0) {
    return QStringLiteral("%1 : aucun numéro du champ %2 ne commence par %3.").arg(name, field, oldDigit);
  }
  const QString changed = report.changed < 2 ? QStringLiteral("%1 numéro changé")
                                             : QStringLiteral("%1 numéros changés");
  return QStringLiteral("%1 : %2, %3.")
      .arg(name, visited.arg(FrenchNumber(report.visited)), changed.arg(FrenchNumber(report.changed)));
}

std::optional<QString> RunFailureMessage(const std::filesystem::path& table, const dbf::PrefixWalkReport& report,
                                         bool started) {
  if (report.end == dbf::WalkEnd::Completed) return std::nullopt;
  // Before the records nothing is written: a table that would not open reads
  // as it does for a listing.
  if (!started && report.error && !RefusedAtTheField(report)) return OpenFailureMessage(table, *report.error);
  // A field refusal arrives here even when the walk never started, as does a run not started that
  // has no error to show.
  if (!started || report.end == dbf::WalkEnd::Refused) {
    return QStringLiteral("L'annuaire « %1 » n'a pas été transformé : il est resté tel quel.\n\n%2")
        .arg(TableName(table), Reason(report))
        .trimmed();
  }
  // What was done before the stop is in the file.
  return QStringLiteral(
             "La transformation de l'annuaire « %1 » n'est pas terminée : elle s'est arrêtée après %2 "
             "sur %3.\n\n%4")
      .arg(TableName(table), RecordCountText(report.visited), FrenchNumber(report.recordCount), Reason(report))
      .trimmed();
}

QString ThreadNotStartedMessage(const std::filesystem::path& table) {
  return QStringLiteral(
             "Le système n'a pas pu démarrer le travail sur l'annuaire « %1 » (trop de programmes ouverts ou "
             "pas assez de mémoire) : la table n'a pas été touchée. Fermez d'autres programmes, puis réessayez.")
      .arg(TableName(table));
}

QString IndexOutOfDateMessage(const std::filesystem::path& table) {
  return QStringLiteral(
             "Des enregistrements de l'annuaire « %1 » ont été modifiés : son index ne correspond plus "
             "à la table. Il doit être reconstruit par le programme qui l'utilise.")
      .arg(TableName(table));
}
