#pragma once

class QWidget;

namespace toolkit {

// For a window about to be shown (from its showEvent): when it is larger than its screen's free
// area, as a dialog scaled for 192 DPI is on a 1280 x 800 screen, what its layout holds goes into
// a scroll area (which follows the keyboard focus) and the window is made as large as the area
// allows, so that every control, its buttons too, can be reached. A window that fits is left
// exactly as designed. Returns whether it had to scroll.
bool fitToScreen(QWidget* window);

} // namespace toolkit
