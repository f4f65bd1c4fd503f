// libFuzzer target for the definitions files' reader. Every input is taken two ways (or one, by
// VANTREL_FUZZ_MODE=parse or =open):
// - parsed from memory, every section and value looked up, and the result checked against what the
//   reader promises (trimmed names, first key wins, a written-out copy reads back the same);
// - written to a file that serves as both definitions files, read through IniFile::load, and taken
//   through SqlConnection::open() up to the point where it would load the driver (a stand-in stops
//   it there), checking that each error it raises is the one the lines call for.
#include "tests/fuzz/DriverStub.h"
#include "toolkit/db/Error.h"
#include "toolkit/db/IniFile.h"
#include "toolkit/db/SqlConnection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using toolkit::IniFile;
using toolkit::NameValueList;

namespace {

void check(bool ok, const char* what)
{
    if (ok)
        return;
    std::fprintf(stderr, "fuzz_inifile: broken: %s\n", what);
    std::abort();
}

// The parsed content as text, one way only: two files that read the same give the same text.
QByteArray dump(const IniFile& ini)
{
    QByteArray out;
    const QStringList names = ini.sectionNames();
    for (const QString& name : names) {
        out += '[' + name.toUtf8() + "]\n";
        for (const auto& line : ini.section(name))
            out += line.first.toUtf8() + '=' + line.second.toUtf8() + '\n';
    }
    return out;
}

// Case-insensitive lookups are checked against ASCII case changes only: toUpper() may change a
// string's length ("ß" becomes "SS"), which no lookup promises to follow.
bool isAscii(const QString& s)
{
    for (QChar ch : s)
        if (ch.unicode() >= 0x80)
            return false;
    return true;
}

void checkParsed(const IniFile& ini)
{
    const QStringList names = ini.sectionNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        check(!name.contains(QLatin1Char(']')) && !name.contains(QLatin1Char('\n')), "section name holds ] or a line break");
        check(name == name.trimmed(), "section name not trimmed");
        check(ini.hasSection(name), "section not found by its name");
        if (isAscii(name))
            check(ini.hasSection(name.toUpper()) && ini.hasSection(name.toLower()), "section not found by its name in another case");
        for (qsizetype j = 0; j < i; ++j)
            check(names[j].compare(name, Qt::CaseInsensitive) != 0, "section listed twice");
        const NameValueList lines = ini.section(name);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const QString& key = lines[k].first;
            const QString& value = lines[k].second;
            check(!key.isEmpty(), "empty key");
            check(key == key.trimmed() && value == value.trimmed(), "key or value not trimmed");
            check(!key.contains(QLatin1Char('=')), "key holds =");
            check(!key.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\n')), "line break in a line");
            check(!key.startsWith(QLatin1Char(';')) && !key.startsWith(QLatin1Char('#')) && !key.startsWith(QLatin1Char('[')),
                  "comment or section read as a key");
            std::size_t first = 0;
            while (lines[first].first.compare(key, Qt::CaseInsensitive) != 0)
                ++first;
            check(ini.value(name, key) == lines[first].second, "the first of repeated keys does not win");
            if (isAscii(key))
                check(toolkit::valueOf(lines, key.toLower()) == lines[first].second, "key lookup depends on case");
        }
    }
    // What the connection asks for, present or not.
    for (const char* section : {"Halvane", "Interbase", "", "Installed Drivers"})
        for (const char* key : {"DriverName", "Database", "LibraryName", "VendorLib", "GetDriverFunc", "Password", ""}) {
            const QString v = ini.value(QLatin1String(section), QLatin1String(key));
            check(ini.hasSection(QLatin1String(section)) || v.isNull(), "a value from a section that is not there");
        }
}

// Written out and read again, the content stays what it was.
void checkRoundTrip(const IniFile& ini)
{
    const QByteArray text = dump(ini);
    check(dump(IniFile::parse(text)) == text, "a written-out copy reads back differently");
}

QString g_file; // the definitions file each input is written to
bool g_parse = true;
bool g_open = true;

bool writeFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

bool isKnownError(const QString& message)
{
    static const QRegularExpression invalid(QStringLiteral("^[A-Za-z_]+ 的值無效(：應為 1 到 3600 的秒數)?$"));
    static const QRegularExpression notADatabase(QStringLiteral("^「.*」不是資料庫檔案$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression damaged(QStringLiteral("^「.*」已損壞：檔頭記載的頁面大小 \\d+ 位元組與檔案的頁面不符$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return message == QLatin1String("Missing DriverName property") || message == QLatin1String("DLL/Shared Library Name not Set")
           || message == QLatin1String("Missing Database property") || message == fuzz::driverStubMessage()
           || message == QStringLiteral("Database 含有 NUL 字元") || invalid.match(message).hasMatch()
           || notADatabase.match(message).hasMatch() || damaged.match(message).hasMatch();
}

// Whether the bytes are text as the reader takes it: UTF-16 with a byte-order mark, or UTF-8 (a
// mark or not) with no NUL; told apart here without the reader's own code.
bool isText(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (bytes.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        if (bytes.size() % 2 != 0)
            return false;
        for (qsizetype i = 2; i < bytes.size(); i += 2)
            if (b[i] == 0 && b[i + 1] == 0)
                return false;
        QStringDecoder utf16(b[0] == 0xFF ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        const QString text = utf16(QByteArrayView(bytes).sliced(2)); // decoded only once it is a QString
        return !utf16.hasError();
    }
    if (bytes.contains('\0'))
        return false;
    // The whole file: a sequence cut off at its end is an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

// A library named with a folder in it is taken from the definitions file's folder.
QString resolvedLibrary(const QString& name)
{
    if (!name.contains(QLatin1Char('/')) || QDir::isAbsolutePath(name))
        return name;
    return QDir::cleanPath(QDir(QFileInfo(g_file).absolutePath()).absoluteFilePath(name));
}

// A bound in seconds that the connection refuses.
bool badSeconds(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return !ok || n < 1 || n > 3600;
}

// c opened as Halvane from the definitions the settings name: the error it gives (no driver can be
// made here), a driver request noted afresh.
QString openMessage(toolkit::SqlConnection& c)
{
    fuzz::driverRequest() = fuzz::DriverRequest();
    c.setConnectionName(QStringLiteral("Halvane"));
    c.setLoadParamsOnConnect(true);
    QString message;
    try {
        c.open();
        check(false, "opened without a driver");
    } catch (const toolkit::Error& e) {
        message = e.message();
    } catch (...) {
        check(false, "an exception that is not toolkit::Error");
    }
    check(!c.connected(), "connected without a driver");
    return message;
}

void checkOpen(const IniFile& ini)
{
    const QString driverName = ini.value(QStringLiteral("Halvane"), QStringLiteral("DriverName"));
    const QString database = ini.value(QStringLiteral("Halvane"), QStringLiteral("Database"));
    const QString password = ini.value(QStringLiteral("Halvane"), QStringLiteral("Password"));
    const QString library = driverName.isEmpty() ? QString() : ini.value(driverName, QStringLiteral("LibraryName"));
    const QString vendor = driverName.isEmpty() ? QString() : ini.value(driverName, QStringLiteral("VendorLib"));

    toolkit::SqlConnection c;
    const QString message = openMessage(c);
    check(isKnownError(message), "an error message of unknown form");
    // (A message of fixed words may hold a short password by chance; one about the database file
    // names the file, whatever it holds.)
    static const QRegularExpression fixedWords(QStringLiteral("^(Missing DriverName property|DLL/Shared Library Name not Set|"
                                                              "Missing Database property|Database 含有 NUL 字元|"
                                                              "[A-Za-z_]+ 的值無效(：應為 1 到 3600 的秒數)?)$"));
    check(password.size() < 4 || !message.contains(password) || fixedWords.match(message).hasMatch()
              || message == fuzz::driverStubMessage() || database.contains(password),
          "the password in an error message");
    check(c.param(QStringLiteral("Database")) == database, "the connection's Database is not the file's first");

    // The driver options are "key=value" joined by ";": a value holding ";" must be refused.
    const QString func = driverName.isEmpty() ? QString() : ini.value(driverName, QStringLiteral("GetDriverFunc"));
    QStringList optionValues{ini.value(QStringLiteral("Halvane"), QStringLiteral("RoleName")),
                             ini.value(QStringLiteral("Halvane"), QStringLiteral("ServerCharSet"))};
    if (func.compare(QLatin1String("QIBASE"), Qt::CaseInsensitive) != 0)
        optionValues << vendor << ini.value(QStringLiteral("Halvane"), QStringLiteral("SQLDialect"))
                     << ini.value(QStringLiteral("Halvane"), QStringLiteral("WaitOnLocks"))
                     << ini.value(QStringLiteral("Halvane"), QStringLiteral("Interbase TransIsolation"));
    bool semicolon = false;
    for (const QString& v : optionValues)
        semicolon = semicolon || v.contains(QLatin1Char(';'));

    const fuzz::DriverRequest& r = fuzz::driverRequest();
    if (message == QLatin1String("Missing DriverName property")) {
        check(driverName.isEmpty(), "DriverName reported missing but present");
    } else if (message == QLatin1String("DLL/Shared Library Name not Set")) {
        check(!driverName.isEmpty() && (library.isEmpty() || vendor.isEmpty()), "library names reported missing but present");
    } else if (message == QLatin1String("Missing Database property")) {
        check(!driverName.isEmpty() && !library.isEmpty() && !vendor.isEmpty() && database.isEmpty(),
              "Database reported missing out of turn");
    } else if (message == QStringLiteral("ConnectTimeout 的值無效：應為 1 到 3600 的秒數")
               || message == QStringLiteral("QueryTimeout 的值無效：應為 1 到 3600 的秒數")) {
        check(badSeconds(ini.value(QStringLiteral("Halvane"), message.section(QLatin1Char(' '), 0, 0))),
              "a bound refused that is a good number of seconds");
    } else if (message.endsWith(QStringLiteral(" 的值無效"))) {
        check(!library.isEmpty() && !vendor.isEmpty() && !database.isEmpty(), "an option refused before the names were checked");
        check(semicolon, "an option refused that holds no \";\"");
    } else if (message == QStringLiteral("Database 含有 NUL 字元")) {
        check(database.contains(QChar(0)), "a NUL reported in a Database without one");
    } else if (message == fuzz::driverStubMessage()) {
        check(r.made && !database.isEmpty(), "a driver asked for without a Database");
        check(!database.contains(QChar(0)), "a Database holding a NUL passed to the driver");
        check(!semicolon, "an option holding \";\" passed to the driver");
        check(!badSeconds(ini.value(QStringLiteral("Halvane"), QStringLiteral("ConnectTimeout")))
                  && !badSeconds(ini.value(QStringLiteral("Halvane"), QStringLiteral("QueryTimeout"))),
              "a bad bound passed to the driver");
        check(r.libraryName == resolvedLibrary(library) && r.vendorLib == resolvedLibrary(vendor)
                  && r.getDriverFunc == ini.value(driverName, QStringLiteral("GetDriverFunc")),
              "the driver asked for is not the one the file names");
    }
    check(r.made == (message == fuzz::driverStubMessage()), "a driver asked for, yet another error");
}

// A definitions file that is no text: the connection names it, and asks for no driver.
void checkNoText()
{
    toolkit::SqlConnection c;
    const QString message = openMessage(c);
    check(message == QStringLiteral("定義檔「%1」不是文字檔（應為 UTF-8、帶位元組順序記號的 UTF-16 或系統的字碼頁）")
                         .arg(QDir::toNativeSeparators(g_file)),
          "a file that is no text not named as such");
    check(!fuzz::driverRequest().made, "a driver asked for from a file that is no text");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // IniFile::load reads through a buffer of IniFile::MaxSize, which costs more under the address
    // sanitizer than everything else together: the quick mode can run alone to get further.
    const QByteArray mode = qgetenv("VANTREL_FUZZ_MODE");
    g_parse = mode != "open";
    g_open = mode != "parse";

    // A private per-user settings folder that points both definitions files at one file.
    static QTemporaryDir* dir = nullptr;
    dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vantrel-fuzz-XXXXXX"));
    check(dir->isValid(), "no temporary folder");
    std::atexit([] { delete dir; });
    const QString root = dir->path();
    QDir().mkpath(root + QStringLiteral("/config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    g_file = root + QStringLiteral("/definitions.ini");
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"), QStringLiteral("Connections"));
    s.setValue(QStringLiteral("Connection Registry File"), g_file);
    s.setValue(QStringLiteral("Driver Registry File"), g_file);
    s.sync();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const IniFile parsed = IniFile::parse(bytes);
    if (g_parse) {
        checkParsed(parsed);
        checkRoundTrip(parsed);
    }
    if (!g_open || qint64(size) > IniFile::MaxSize)
        return 0;
    check(writeFile(g_file, data, size), "cannot write the definitions file");
    IniFile loaded;
    const IniFile::Status status = IniFile::load(g_file, loaded);
    if (status == IniFile::Status::NotText) {
        check(!isText(bytes), "a text file refused as no text");
        checkNoText();
        return 0;
    }
    check(status == IniFile::Status::Ok, "a small file not loaded");
    check(isText(bytes), "a file that is no text loaded");
    check(dump(loaded) == dump(parsed), "the file reads differently from the same bytes in memory");
    checkOpen(loaded);
    return 0;
}
