#pragma once
// The display's size in pixels and millimetres, which the original reads from the display
// device; tests put in their own.

#include <optional>

struct TDisplayMetrics {
    int HorzRes = 0, VertRes = 0;   // pixels
    int HorzSize = 0, VertSize = 0; // millimetres
};

// The screen's, or those set for tests. A screen that tells no physical size (a virtual
// or headless one) counts as 96 dots per inch.
TDisplayMetrics DisplayMetrics();
// Nothing puts the screen's own back.
void SetDisplayMetrics(std::optional<TDisplayMetrics> metrics);

// Whole pixels per millimetre (pixels div millimetres), never below 1.
int PixelsPerMm(int pixels, int millimetres);
