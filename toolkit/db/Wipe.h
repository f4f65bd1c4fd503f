#pragma once

#include <cstddef>

class QByteArray;
class QString;

namespace toolkit {

// Overwrites memory that held a secret before it is let go, in a way the compiler keeps.
void wipe(void* data, std::size_t size);
// Overwrites the string's whole buffer (spare room included) when the buffer is this string's
// alone, then empties the string. A buffer still shared with another string is left for its last
// owner to wipe; text built into the binary is never written to.
void wipe(QString& text);
void wipe(QByteArray& bytes);

} // namespace toolkit
