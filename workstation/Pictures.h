#pragma once
// Pictures the dialogs share, drawn so that no picture file is needed.

#include "Graphics.h"

class QImage;
class TLabel;

// The round "?" beside a help link.
QImage DrawHelpIcon(int size);

// A help link is blue, and purple while the mouse is over it.
void SetLinkColour(TLabel* link, bool hovered);
