#include "toolkit/db/Wipe.h"

#include <QByteArray>
#include <QString>

#include <type_traits>

namespace toolkit {

namespace {

// The whole allocation behind a string or byte array: room freed at its start (after removing
// a prefix) and past its end (after trimming) can still hold earlier characters.
template <typename Container>
void wipeBuffer(Container& c)
{
    if (c.isNull() || !c.isDetached())
        return;
    auto& d = c.data_ptr();
    if (!d.isMutable())
        return;
    using Unit = std::remove_pointer_t<decltype(d.data())>;
    Unit* begin = d.data() - d.freeSpaceAtBegin();
    const std::size_t units = std::size_t(d.freeSpaceAtBegin()) + std::size_t(c.capacity());
    wipe(begin, units * sizeof(Unit));
}

} // namespace

void wipe(void* data, std::size_t size)
{
    // volatile so that the stores to memory about to be freed are not dropped.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

void wipe(QString& text)
{
    wipeBuffer(text);
    text = QString();
}

void wipe(QByteArray& bytes)
{
    wipeBuffer(bytes);
    bytes = QByteArray();
}

} // namespace toolkit
