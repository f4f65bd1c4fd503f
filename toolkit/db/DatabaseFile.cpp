#include "toolkit/db/DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace toolkit {

namespace {

// Firebird's page header: the page type is the first byte; the database header page (page 0)
// keeps the page size and the on-disk structure version after the 16-byte page header, and page 1
// is always the first page inventory page.
constexpr int kHeaderPageType = 1;
constexpr int kInventoryPageType = 2;
constexpr int kPageSizeOffset = 16;
constexpr int kOdsOffset = 18;
constexpr quint16 kFirebirdOds = 0x8000;
constexpr qint64 kMinPageSize = 1024;
constexpr qint64 kMaxPageSize = 32768;

QString notADatabase(const QString& path)
{
    return QStringLiteral("「%1」不是資料庫檔案").arg(QDir::toNativeSeparators(path));
}

// Reads size bytes at offset; false when the file could not be read there (the engine then
// names the failure itself), *got short of size at the end of the file.
class Reader {
public:
    explicit Reader(const QString& path) : m_file(path) {}
    bool open(bool* special)
    {
        *special = false;
#if defined(Q_OS_UNIX)
        // Without waiting: a FIFO in the database's place must not block the host.
        const QByteArray name = QFile::encodeName(m_file.fileName());
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return false;
        }
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
            ::close(fd);
            *special = true;
            return false;
        }
        return m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
#else
        const QFileInfo info(m_file.fileName());
        if (info.exists() && !info.isDir() && !info.isFile()) {
            *special = true;
            return false;
        }
        return m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
#endif
    }
    bool read(qint64 offset, char* data, qint64 size, qint64* got)
    {
        *got = 0;
        if (!m_file.seek(offset))
            return true; // past the end
        const qint64 n = m_file.read(data, size);
        if (n < 0)
            return false;
        *got = n;
        return true;
    }

private:
    QFile m_file;
};

} // namespace

bool DatabaseFile::isEmbedded(const QString& database)
{
    // A protocol prefix (inet://, xnet://, wnet:// …) or an IPv6 address names a server.
    if (database.contains(QLatin1String("://")) || database.startsWith(QLatin1Char('[')))
        return false;
#if defined(Q_OS_WIN)
    if (database.startsWith(QLatin1String("\\\\")))
        return false; // \\server\path
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    return colon < 0 || colon == 1; // C:\… is a drive, not a server
#else
    // As the client reads it: a colon anywhere after the first character ends a server's name.
    return database.indexOf(QLatin1Char(':')) <= 0;
#endif
}

QString DatabaseFile::problem(const QString& path)
{
    Reader reader(path);
    bool special = false;
    if (!reader.open(&special))
        return special ? notADatabase(path) : QString();
    char header[kOdsOffset + 2] = {};
    qint64 got = 0;
    if (!reader.read(0, header, sizeof header, &got))
        return QString();
    if (got < qint64(sizeof header) || header[0] != kHeaderPageType)
        return notADatabase(path);
    const qint64 pageSize = qFromLittleEndian<quint16>(header + kPageSizeOffset);
    const quint16 ods = qFromLittleEndian<quint16>(header + kOdsOffset);
    const int major = ods & ~kFirebirdOds;
    const bool powerOfTwo = pageSize > 0 && (pageSize & (pageSize - 1)) == 0;
    if (!powerOfTwo || pageSize < kMinPageSize || pageSize > kMaxPageSize || major < 8 || major > 15)
        return notADatabase(path);
    // Page 1 must start where the header says page 0 ends.
    char type = 0;
    if (!reader.read(pageSize, &type, 1, &got))
        return QString();
    if (got < 1)
        return notADatabase(path);
    if (type != kInventoryPageType)
        return QStringLiteral("「%1」已損壞：檔頭記載的頁面大小 %2 位元組與檔案的頁面不符")
            .arg(QDir::toNativeSeparators(path))
            .arg(pageSize);
    return QString();
}

} // namespace toolkit
