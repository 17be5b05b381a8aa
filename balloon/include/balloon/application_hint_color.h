#pragma once

#include "platform/tcolor.h"

// The application's hint colour: the hint machinery's, or its light yellow
// default while there is none.
TColor ApplicationHintColor();
