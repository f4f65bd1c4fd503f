/*
 * Reads INI text into an ordered list of sections, each holding its name=value lines in file
 * order, and looks values up in them. load checks the path and the size, reads the bytes and
 * passes them to parse, which decodes them and walks the text line by line. Lookups ignore case
 * and give an empty result when the section or key is absent; hasSection tells a missing section
 * from an empty one.
 */
#include "toolkit/data/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace toolkit {

namespace {
QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLocal8Bit(bytes); // an old file written in the system's code page
}
} // namespace

// The first match wins: with "A=1" and then "a=2", asking for "a" gives 1.
QString valueOf(const NameValueList& lines, const QString& key)
{
    for (const auto& l : lines)
        if (l.first.compare(key, Qt::CaseInsensitive) == 0)
            return l.second;
    return QString();
}

IniFile IniFile::parse(const QByteArray& bytes)
{
    IniFile ini;
    QString text = decode(bytes);
    // A byte order mark left in place would keep the first line from starting with "[", and its
    // section would be lost.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Section* current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    // The last line needs no newline: end becomes n and pos n + 1, which ends the loop.
    while (pos <= n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = n;
        const QString line = text.mid(pos, end - pos).trimmed();
        pos = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0)
                continue;
            const QString name = line.mid(1, close - 1).trimmed();
            current = nullptr;
            for (auto& s : ini.m_sections)
                if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                    current = &s; // a section written twice continues the first
            if (!current) {
                ini.m_sections.push_back(Section{name, {}});
                // Growing m_sections may move its elements, so current is taken anew after the
                // push_back.
                current = &ini.m_sections.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq is -1 without "=" and 0 without a name; both are dropped, as is anything before the
        // first section. Only the first "=" splits: "a=b=c" gives a the value "b=c".
        if (eq <= 0 || !current)
            continue;
        current->lines.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return ini;
}

IniFile::Status IniFile::load(const QString& path, IniFile& out)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return Status::NotFound;
    if (!info.isFile())
        return Status::NotAFile;
    if (info.size() > MaxSize)
        return Status::TooLarge;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Status::Unreadable;
    // A size of 0 may be a file that does not know its size (/proc): read up to the limit then.
    const qint64 want = info.size() > 0 ? info.size() + 1 : MaxSize + 1;
    const QByteArray bytes = f.read(want);
    if (f.error() != QFileDevice::NoError)
        return Status::Unreadable;
    // The file may have grown since its size was checked, or have reported 0; the extra byte asked
    // for is what takes bytes past the limit then.
    if (bytes.size() > MaxSize)
        return Status::TooLarge;
    // out is assigned only here, so it keeps its old contents with any status but Ok.
    out = parse(bytes);
    return Status::Ok;
}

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
