#pragma once

#include <QString>

// Where the program's messages to its user go. The default shows a modal
// message box; a test puts a recorder in its place so that nothing waits for
// a person.
class Reporter {
 public:
  virtual ~Reporter() = default;
  // An error the user should read; returns once it has been acknowledged.
  virtual void ShowError(const QString& message) = 0;
  // Something the user should know although nothing failed; a reporter that
  // tells no difference shows it as an error.
  virtual void ShowWarning(const QString& message) { ShowError(message); }
};

// The reporter in force.
Reporter& CurrentReporter();

// Makes `reporter` the one in force (nullptr gives back the message box) and
// returns the previous one, or nullptr if that was the message box. The
// caller keeps ownership.
Reporter* SetReporter(Reporter* reporter);

// Puts a reporter in place for the life of the object, then the previous one.
class ScopedReporter {
 public:
  explicit ScopedReporter(Reporter& reporter) : previous_(SetReporter(&reporter)) {}
  ~ScopedReporter() { SetReporter(previous_); }
  ScopedReporter(const ScopedReporter&) = delete;
  ScopedReporter& operator=(const ScopedReporter&) = delete;

 private:
  Reporter* previous_;
};
