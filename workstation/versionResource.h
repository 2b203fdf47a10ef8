#pragma once
// The program's own version resource, compiled in from the project's version.

#include "Desktop.h"

TVersionResource PelorinVersionResource();
