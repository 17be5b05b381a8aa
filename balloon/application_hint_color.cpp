#include "balloon/application_hint_color.h"

TColor ApplicationHintColor() { return 8454143; }
