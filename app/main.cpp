// Korvane: rewrites the leading digit of the telephone numbers held in one
// field of a dBASE table. Start-up, in order; what main makes is destroyed
// in the reverse order when it returns.
#include <iostream>
#include <optional>

#include "app/identity.h"
#include "app/info_options.h"
#include "app/principal.h"
#include "app/start_path.h"
#include "balloon/balloon_startup.h"
#include "balloon/system_hint_settings.h"
#include "platform/application.h"
#include "platform/hint_manager.h"

int main(int argc, char* argv[]) {
  // --help and --version need no display: answered before the platform.
  if (const std::optional<int> status = AnswerInfoOption(argc, argv, std::cout)) return *status;

  // The platform: the application object and its hint machinery.
  TApplication application(argc, argv);
  ApplyVersionResource(application);
  HintManager hints;

  // The system hint settings, then the balloon subsystem.
  SystemHintSettingsStartup systemHintSettings;
  BalloonStartup balloons;

  application.SetTitle(QStringLiteral("Korvane"));
  application.SetHelpFile(QStringLiteral("KORVANE.HLP"));

  TPrincipal principal;
  principal.show();
  // "korvane TABLE.dbf" or "korvane DIRECTORY", as a file manager passes it.
  if (const auto start = StartPathArgument(argc, argv)) OpenStartPathWhenShown(principal, *start);
  application.exec();
  return 0;
}
