#include "toolkit/db/IniFile.h"

#include "toolkit/db/Wipe.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <utility>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace toolkit {

namespace {

// The text of a definitions file, in the encodings that Windows' own profile functions and
// Notepad write: UTF-16 (little or big endian) with a byte-order mark, UTF-8 with or without one,
// else the system's code page. False when the bytes are none of these: NUL bytes, UTF-16 without a
// mark (which these functions take for the code page too), sequences the code page has no
// characters for.
bool decode(const QByteArray& bytes, QString* out)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        if (n % 2 != 0)
            return false;
        QStringDecoder utf16(b[0] == 0xFF ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        QString text = utf16(QByteArrayView(bytes).sliced(2));
        if (utf16.hasError() || text.contains(QChar(0))) {
            wipe(text);
            return false;
        }
        *out = text;
        return true;
    }
    if (bytes.contains('\0'))
        return false;
    const bool utf8Mark = n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes).sliced(utf8Mark ? 3 : 0));
    if (!utf8.hasError()) {
        *out = text;
        return true;
    }
    wipe(text);
    if (utf8Mark)
        return false;
#if defined(Q_OS_WIN)
    // An old file written in the system's code page (ANSI), which must spell it.
    const int wide = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.constData(), int(n), nullptr, 0);
    if (wide <= 0)
        return false;
    QString ansi(wide, Qt::Uninitialized);
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.constData(), int(n), reinterpret_cast<wchar_t*>(ansi.data()), wide);
    *out = ansi;
    return true;
#else
    // The system's code page is UTF-8 here.
    return false;
#endif
}

#if defined(Q_OS_UNIX)

// Opened without waiting (a FIFO would otherwise block until someone writes to it) and checked
// on the open descriptor, so that what is read is what was checked.
IniFile::Status readFile(const QString& path, QByteArray* out)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOCTTY keeps a terminal given as the path from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor from programs started meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // ENOTDIR means that a part of the path is not a folder, so the file cannot exist either;
    // other errors, such as missing rights, count as Unreadable.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? IniFile::Status::NotFound : IniFile::Status::Unreadable;
    struct stat st {};
    IniFile::Status status = IniFile::Status::Ok;
    if (::fstat(fd, &st) != 0)
        status = IniFile::Status::Unreadable;
    else if (!S_ISREG(st.st_mode))
        status = IniFile::Status::NotAFile;
    else if (st.st_size > IniFile::MaxSize)
        status = IniFile::Status::TooLarge;
    if (status == IniFile::Status::Ok) {
        // A size of 0 may be a file that does not know its size (/proc): read up to the limit then.
        const qint64 want = st.st_size > 0 ? qint64(st.st_size) + 1 : IniFile::MaxSize + 1;
        QByteArray bytes(qsizetype(want), Qt::Uninitialized);
        qint64 got = 0;
        // read() may return fewer bytes than asked for, so it is repeated until the buffer is full
        // or 0 marks the end of the file. A signal that interrupts it is no error.
        while (got < want) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(want - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                status = IniFile::Status::Unreadable;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        // The extra byte in want makes this test possible: a file that was exactly MaxSize at
        // fstat and has grown since yields MaxSize + 1 bytes and is refused, not cut short.
        if (status == IniFile::Status::Ok && got > IniFile::MaxSize)
            status = IniFile::Status::TooLarge;
        if (status == IniFile::Status::Ok) {
            bytes.truncate(got); // within MaxSize
            *out = bytes;
        }
        wipe(bytes);
    }
    ::close(fd);
    return status;
}

#else

IniFile::Status readFile(const QString& path, QByteArray* out)
{
    const QFileInfo info(path);
    if (!info.exists())
        return IniFile::Status::NotFound;
    if (!info.isFile())
        return IniFile::Status::NotAFile;
    if (info.size() > IniFile::MaxSize)
        return IniFile::Status::TooLarge;
    QFile f(path);
    // Unbuffered: no copy of the text is left in the device's own buffer.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return IniFile::Status::Unreadable;
    // One byte above the limit can be read, so a file that grows past MaxSize after the check is
    // still noticed below.
    const qint64 want = info.size() > 0 ? info.size() + 1 : IniFile::MaxSize + 1;
    QByteArray bytes = f.read(want);
    // read() also returns what it got before a failure, so the error state has to tell a broken
    // read from a short file.
    if (f.error() != QFileDevice::NoError) {
        wipe(bytes);
        return IniFile::Status::Unreadable;
    }
    if (bytes.size() > IniFile::MaxSize) {
        wipe(bytes);
        return IniFile::Status::TooLarge;
    }
    *out = bytes;
    return IniFile::Status::Ok;
}

#endif

} // namespace

QString valueOf(const NameValueList& lines, const QString& key)
{
    for (const auto& l : lines)
        if (l.first.compare(key, Qt::CaseInsensitive) == 0)
            return l.second;
    return QString();
}

IniFile::~IniFile()
{
    // The files hold passwords: what this object alone still holds is wiped.
    for (auto& s : m_sections)
        for (auto& l : s.lines) {
            wipe(l.first);
            wipe(l.second);
        }
}

IniFile IniFile::parse(const QByteArray& bytes, const QString& firstSection)
{
    QString text;
    if (!decode(bytes, &text))
        text = QString::fromUtf8(bytes); // what can be read of it
    return fromText(std::move(text), firstSection);
}

IniFile IniFile::fromText(QString text, const QString& firstSection)
{
    IniFile ini;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Section* current = nullptr;
    if (!firstSection.isEmpty()) {
        ini.m_sections.push_back(Section{firstSection, {}});
        current = &ini.m_sections.back();
    }
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos <= n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = n;
        QString line = text.mid(pos, end - pos).trimmed();
        pos = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) {
            wipe(line);
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close >= 0) {
                const QString name = line.mid(1, close - 1).trimmed();
                current = nullptr;
                for (auto& s : ini.m_sections)
                    if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                        current = &s; // a section written twice continues the first
                if (!current) {
                    ini.m_sections.push_back(Section{name, {}});
                    current = &ini.m_sections.back();
                }
            }
            wipe(line);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && current)
            current->lines.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
        wipe(line);
    }
    wipe(text);
    return ini;
}

IniFile::Status IniFile::load(const QString& path, IniFile& out, const QString& firstSection)
{
    if (path.isEmpty())
        return Status::NotFound;
    QByteArray bytes;
    Status status = readFile(path, &bytes);
    if (status == Status::Ok) {
        QString text;
        if (decode(bytes, &text))
            out = fromText(std::move(text), firstSection);
        else
            status = Status::NotText;
    }
    wipe(bytes);
    return status;
}

// The pointer leads into m_sections and holds just until the object is changed or destroyed.
const IniFile::Section* IniFile::find(const QString& name) const
{
    for (const auto& s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

bool IniFile::hasSection(const QString& section) const
{
    return find(section) != nullptr;
}

NameValueList IniFile::section(const QString& section) const
{
    const Section* s = find(section);
    // An unknown section and one without lines both give an empty list; hasSection() tells them
    // apart.
    return s ? s->lines : NameValueList();
}

QString IniFile::value(const QString& section, const QString& key) const
{
    const Section* s = find(section);
    return s ? valueOf(s->lines, key) : QString();
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    for (const auto& s : m_sections)
        names << s.name;
    return names;
}

} // namespace toolkit
