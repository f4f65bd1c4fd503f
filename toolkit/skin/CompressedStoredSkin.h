#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace toolkit {

// The skin description that ships inside the library, kept compressed in a Qt resource.
class CompressedStoredSkin : public QObject {
    Q_OBJECT

public:
    explicit CompressedStoredSkin(QObject* parent = nullptr);
    ~CompressedStoredSkin() override;

    // The name the description is stored under.
    QString fileName() const;
    // Bytes as stored (compressed).
    qsizetype compressedSize() const;
    // The description as text (decompressed).
    QByteArray data() const;
};

} // namespace toolkit
