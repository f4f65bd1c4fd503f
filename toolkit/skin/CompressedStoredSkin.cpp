#include "toolkit/skin/CompressedStoredSkin.h"

#include <QResource>

// Outside any namespace: Q_INIT_RESOURCE names a global function.
static void initSkinResource()
{
    // The resource sits in a static library linked into a shared one, so its load-time
    // registration may be dropped by the linker; register it on first use instead.
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(skin);
        done = true;
    }
}

namespace toolkit {

namespace {
constexpr char16_t resourcePath[] = u":/toolkit/skin/SKIN.INI";
}

CompressedStoredSkin::CompressedStoredSkin(QObject* parent)
    : QObject(parent)
{
    initSkinResource();
}

CompressedStoredSkin::~CompressedStoredSkin() = default;

QString CompressedStoredSkin::fileName() const
{
    return QStringLiteral("SKIN.INI");
}

qsizetype CompressedStoredSkin::compressedSize() const
{
    const QResource res(QString::fromUtf16(resourcePath));
    if (!res.isValid())
        return 0;
    return res.size(); // a few kilobytes
}

QByteArray CompressedStoredSkin::data() const
{
    const QResource res(QString::fromUtf16(resourcePath));
    return res.isValid() ? res.uncompressedData() : QByteArray();
}

} // namespace toolkit
