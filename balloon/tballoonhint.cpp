#include "balloon/tballoonhint.h"

#include <QCoreApplication>

#include "balloon/balloon_globals.h"
#include "balloon/tballoonhintwindow.h"

namespace {

bool ApplicationIsClosingDown() { return QCoreApplication::instance() == nullptr || QCoreApplication::closingDown(); }

}  // namespace

HintWindowClass BalloonHintWindowClass() {
  return []() -> std::unique_ptr<THintWindow> {
    if (CurrentBalloonHint == nullptr) return std::make_unique<THintWindow>();
    return std::make_unique<TBalloonHintWindow>();
  };
}

TBalloonHint::TBalloonHint(QObject* owner, ScreenWidthFn screenWidth) : TBalloonBase(owner, std::move(screenWidth)) {
  CurrentBalloonHint = SettingsBlock();
  SetActive(true);
}

TBalloonHint::~TBalloonHint() {
  CurrentBalloonHint = nullptr;
  SetActive(false);
}

void TBalloonHint::SetActive(bool value) {
  FActive = value;
  HintManager* hints = HintManager::Instance();
  if (hints == nullptr || ApplicationIsClosingDown()) return;
  // Switching hints off frees the hint window; switching them back on makes
  // one of the new class, which takes CurrentBalloonHint as it is now.
  const bool showHint = hints->ShowHint();
  hints->SetShowHint(false);
  hints->SetHintWindowClass(value ? BalloonHintWindowClass() : StandardHintWindowClass());
  hints->SetShowHint(showHint);
}
