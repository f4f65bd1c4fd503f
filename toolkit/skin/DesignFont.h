#pragma once

#include <QFont>
#include <QStringList>

namespace toolkit {

// A font given the way the forms were designed: a positive height is the character cell in pixels
// (internal leading included), a negative height the character height alone; 0 keeps the default
// size. The families are tried in order, then the system's own fallback (for CJK text as well).
QFont designFont(const QStringList& families, int height, bool bold = false);

} // namespace toolkit
