#pragma once

// Whether a window can be shown: Qt ends the whole process when its platform finds no display,
// so the library asks first and declines instead.
bool displayAvailable();
