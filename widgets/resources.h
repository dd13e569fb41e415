#pragma once
// Named resources bundled into the executable.

#include "widgets/gtkutil.h"

// The resource of that name ("TFORM1", "MAINICON"), or empty when the
// executable holds none.
GBytesPtr FindResource(const char* name);
