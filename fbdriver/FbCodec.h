#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

// Converts the text of one Firebird character set to and from UTF-16. A connection opens each one it
// needs once and keeps it; a converter is never shared between threads.
class FbCodec
{
public:
    // Firebird's ids of the sets we treat specially.
    enum : int { None = 0, Octets = 1, Ascii = 2, UnicodeFss = 3, Utf8 = 4 };

    // nullptr when the set is not known here or the system has no converter for it.
    static std::unique_ptr<FbCodec> create(int charsetId);
    // The id of a Firebird set name ("BIG_5", "utf8"), or -1.
    static int charsetId(QByteArrayView name);
    // Most bytes one character takes; 1 for unknown sets.
    static int bytesPerChar(int charsetId);

    ~FbCodec();
    FbCodec(const FbCodec&) = delete;
    FbCodec& operator=(const FbCodec&) = delete;

    int charsetId() const { return m_id; }

    QString toUnicode(const char* data, qsizetype size) const;
    QByteArray fromUnicode(QStringView text) const;
    void fromUnicode(QStringView text, QByteArray* out) const;

private:
    enum class Kind { Utf8, Latin1, Binary, Native };
    FbCodec(int id, Kind kind) : m_id(id), m_kind(kind) {}

    int m_id;
    Kind m_kind;
#if defined(Q_OS_WIN)
    unsigned m_codePage = 0;
#else
    void* m_toUtf16 = nullptr;   // iconv_t
    void* m_fromUtf16 = nullptr; // iconv_t
#endif
};
