#pragma once

#include <QApplication>
#include <QString>

// The application object: the event loop, the title and help file names,
// and the default report of an exception that escapes an event handler.
// Making it also makes the program's drop-down lists and status lines known
// to assistive technology in their own way.
class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  // The text shown with the program's icon and task (the application name).
  QString Title() const;
  void SetTitle(const QString& title);

  // The help file's name. It is only kept, as the "HelpFile" property of the
  // application: nothing opens it.
  QString HelpFile() const;
  void SetHelpFile(const QString& helpFile);

  // Delivers the event; an exception that escapes its handler is shown to
  // the user and the event loop goes on, the event counting as unhandled.
  bool notify(QObject* receiver, QEvent* event) override;
};

// The message shown for an exception with this text (empty when the
// exception carries none).
QString ExceptionMessage(const QString& what);
