#pragma once

#include "platform/tcolor.h"

// The application's hint colour (light yellow until the application's hint
// machinery is asked for its own).
TColor ApplicationHintColor();
