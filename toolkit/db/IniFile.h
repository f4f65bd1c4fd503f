#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace toolkit {

using NameValueList = std::vector<std::pair<QString, QString>>;

// The definitions files' reader. Sections "[name]", lines "name=value" split at the first "=",
// both sides trimmed, nothing else interpreted: no escapes, no inline comments, no line length
// limit, so that values such as "C:\data\acc.fdb" or a password with ";" arrive as written.
// Lines starting with ";" or "#" are comments; lines without "=" are ignored.
// Section and key names compare without regard to case; a repeated key is kept, the first wins.
// load() takes regular files only, opens them without waiting (a FIFO is refused, not waited on)
// and reads at most MaxSize bytes. The files hold passwords: every copy of their text this reader
// makes is wiped when it is let go, and so is what an IniFile alone still holds when it goes.
// The text is UTF-16 (either byte order) with a byte-order mark, as Notepad's "Unicode" saves it
// and Windows' own profile functions read it, or UTF-8 with or without a mark, or else the
// system's code page (on Windows, ANSI; elsewhere it is UTF-8); load() says NotText for a file that
// is none of these (NUL bytes, UTF-16 without a mark, sequences the code page cannot spell).
class IniFile {
public:
    enum class Status { Ok, NotFound, NotAFile, Unreadable, TooLarge, NotText };
    static constexpr qint64 MaxSize = 4 * 1024 * 1024;

    IniFile() = default;
    IniFile(const IniFile&) = default;
    IniFile(IniFile&&) noexcept = default;
    IniFile& operator=(const IniFile&) = default;
    IniFile& operator=(IniFile&&) noexcept = default;
    ~IniFile();

    // firstSection: the section lines before any "[name]" belong to (by default they are ignored).
    // parse() reads what it can of any bytes.
    static IniFile parse(const QByteArray& bytes, const QString& firstSection = QString());
    static Status load(const QString& path, IniFile& out, const QString& firstSection = QString());

    bool hasSection(const QString& section) const;
    NameValueList section(const QString& section) const;
    QString value(const QString& section, const QString& key) const;
    QStringList sectionNames() const;

private:
    struct Section {
        QString name;
        NameValueList lines;
    };
    static IniFile fromText(QString text, const QString& firstSection); // wipes text
    const Section* find(const QString& name) const;
    std::vector<Section> m_sections;
};

// The first value of key in lines, or a null string.
QString valueOf(const NameValueList& lines, const QString& key);

} // namespace toolkit
