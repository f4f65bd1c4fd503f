#include "fbdriver/FbCodec.h"

#include <QtGlobal>

#include <cstring>
#include <iterator>
#include <limits>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace {

struct CharsetInfo {
    int id;
    const char* name;     // as Firebird spells it
    int bytesPerChar;
    const char* iconv[2]; // names the C library may know it by, first choice first
    unsigned codePage;    // Windows
};

// Ids and sizes as RDB$CHARACTER_SETS has them.
constexpr CharsetInfo kCharsets[] = {
    {0, "NONE", 1, {nullptr, nullptr}, 0},
    {1, "OCTETS", 1, {nullptr, nullptr}, 0},
    {2, "ASCII", 1, {nullptr, nullptr}, 0},
    {3, "UNICODE_FSS", 3, {nullptr, nullptr}, 0},
    {4, "UTF8", 4, {nullptr, nullptr}, 0},
    {5, "SJIS_0208", 2, {"CP932", "SHIFT_JIS"}, 932},
    {6, "EUCJ_0208", 2, {"EUC-JP", nullptr}, 20932},
    {10, "DOS437", 1, {"CP437", nullptr}, 437},
    {11, "DOS850", 1, {"CP850", nullptr}, 850},
    {21, "ISO8859_1", 1, {"ISO-8859-1", nullptr}, 28591},
    {22, "ISO8859_2", 1, {"ISO-8859-2", nullptr}, 28592},
    {23, "ISO8859_3", 1, {"ISO-8859-3", nullptr}, 28593},
    {34, "ISO8859_4", 1, {"ISO-8859-4", nullptr}, 28594},
    {35, "ISO8859_5", 1, {"ISO-8859-5", nullptr}, 28595},
    {36, "ISO8859_6", 1, {"ISO-8859-6", nullptr}, 28596},
    {37, "ISO8859_7", 1, {"ISO-8859-7", nullptr}, 28597},
    {38, "ISO8859_8", 1, {"ISO-8859-8", nullptr}, 28598},
    {39, "ISO8859_9", 1, {"ISO-8859-9", nullptr}, 28599},
    {40, "ISO8859_13", 1, {"ISO-8859-13", nullptr}, 28603},
    {44, "KSC_5601", 2, {"CP949", "EUC-KR"}, 949},
    {45, "DOS852", 1, {"CP852", nullptr}, 852},
    {48, "DOS866", 1, {"CP866", nullptr}, 866},
    {51, "WIN1250", 1, {"CP1250", nullptr}, 1250},
    {52, "WIN1251", 1, {"CP1251", nullptr}, 1251},
    {53, "WIN1252", 1, {"CP1252", nullptr}, 1252},
    {54, "WIN1253", 1, {"CP1253", nullptr}, 1253},
    {55, "WIN1254", 1, {"CP1254", nullptr}, 1254},
    // Windows clients wrote these bytes with code page 950, a superset of plain Big5.
    {56, "BIG_5", 2, {"CP950", "BIG5"}, 950},
    {57, "GB_2312", 2, {"GB2312", "EUC-CN"}, 936},
    {58, "WIN1255", 1, {"CP1255", nullptr}, 1255},
    {59, "WIN1256", 1, {"CP1256", nullptr}, 1256},
    {60, "WIN1257", 1, {"CP1257", nullptr}, 1257},
    {63, "KOI8R", 1, {"KOI8-R", nullptr}, 20866},
    {64, "KOI8U", 1, {"KOI8-U", nullptr}, 21866},
    {65, "WIN1258", 1, {"CP1258", nullptr}, 1258},
    {66, "TIS620", 1, {"TIS-620", nullptr}, 874},
    {67, "GBK", 2, {"GBK", "CP936"}, 936},
    {68, "CP943C", 2, {"IBM943", "CP932"}, 932},
    {69, "GB18030", 4, {"GB18030", nullptr}, 54936},
};

const CharsetInfo* findCharset(int id)
{
    for (const CharsetInfo& c : kCharsets) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

#if !defined(Q_OS_WIN)
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

iconv_t toIconv(void* p)
{
    return p; // iconv_t is a void*
}

constexpr char16_t kReplacement = 0xFFFD;
#endif

#if defined(Q_OS_WIN)
constexpr wchar_t kReplacement = 0xFFFD;

// The whole text at once; false when a byte of it is no character of the code page.
bool decodeStrict(unsigned codePage, const char* data, int size, QString* out)
{
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, data, size, nullptr, 0);
    if (n <= 0)
        return false;
    out->resize(n);
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, data, size, reinterpret_cast<wchar_t*>(out->data()), n) == n;
}

// As the iconv path does: each byte that starts no character of the set becomes U+FFFD and the rest
// is read on from the next byte (the system would map it to a private character or '?' instead).
QString decodeCodePage(unsigned codePage, const char* data, qsizetype size)
{
    QString out;
    if (size > std::numeric_limits<int>::max() / 2)
        return out;
    if (decodeStrict(codePage, data, int(size), &out))
        return out;
    out.clear();
    QString piece;
    for (qsizetype at = 0; at < size;) {
        int taken = 0;
        for (int len = 1; len <= 4 && at + len <= size && !taken; ++len)
            if (decodeStrict(codePage, data + at, len, &piece))
                taken = len;
        if (taken) {
            out += piece;
            at += taken;
        } else {
            out += QChar(kReplacement);
            ++at;
        }
    }
    return out;
}

int encodeStrict(unsigned codePage, const wchar_t* w, int n, char* dest, int room, bool* lost)
{
    BOOL usedDefault = FALSE;
    // No best fit: Ω must not reach the server as O.
    int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, w, n, dest, room, nullptr, &usedDefault);
    if (size <= 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        // Sets such as GB18030 take no flags, and have every character.
        usedDefault = FALSE;
        size = WideCharToMultiByte(codePage, 0, w, n, dest, room, nullptr, nullptr);
    }
    *lost = usedDefault;
    return size;
}

// One '?' for each character the set does not have (a surrogate pair is one character), as the
// iconv path writes.
void encodeCodePage(unsigned codePage, QStringView text, QByteArray* out)
{
    const auto* w = reinterpret_cast<const wchar_t*>(text.utf16());
    const int n = int(qMin<qsizetype>(text.size(), std::numeric_limits<int>::max() / 4));
    bool lost = false;
    const int size = encodeStrict(codePage, w, n, nullptr, 0, &lost);
    if (size > 0 && !lost) {
        out->resize(size);
        encodeStrict(codePage, w, n, out->data(), size, &lost);
        return;
    }
    out->resize(0);
    char buffer[8];
    for (int i = 0; i < n;) {
        const int units = (QChar::isHighSurrogate(text[i].unicode()) && i + 1 < n && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const int got = QChar::isSurrogate(text[i].unicode()) && units == 1 ? 0
                                                                         : encodeStrict(codePage, w + i, units, buffer, int(sizeof buffer), &lost);
        if (got > 0 && !lost)
            out->append(buffer, got);
        else
            out->append('?');
        i += units;
    }
}
#endif

} // namespace

std::unique_ptr<FbCodec> FbCodec::create(int charsetId)
{
    switch (charsetId) {
    case UnicodeFss:
    case Utf8:
        return std::unique_ptr<FbCodec>(new FbCodec(charsetId, Kind::Utf8));
    case Ascii:
        return std::unique_ptr<FbCodec>(new FbCodec(charsetId, Kind::Latin1));
    case Octets:
        return std::unique_ptr<FbCodec>(new FbCodec(charsetId, Kind::Binary));
    case None:
        // Bytes of no declared set: read them as UTF-8, the nearest thing to a convention.
        return std::unique_ptr<FbCodec>(new FbCodec(charsetId, Kind::Utf8));
    default:
        break;
    }
    const CharsetInfo* info = findCharset(charsetId);
    if (!info)
        return nullptr;
#if defined(Q_OS_WIN)
    if (!IsValidCodePage(info->codePage))
        return nullptr;
    std::unique_ptr<FbCodec> codec(new FbCodec(charsetId, Kind::Native));
    codec->m_codePage = info->codePage;
    return codec;
#else
    for (const char* name : info->iconv) {
        if (!name)
            break;
        const iconv_t to = iconv_open(kUtf16, name);
        if (to == iconv_t(-1)) // NOLINT(performance-no-int-to-ptr): iconv's own failure value
            continue;
        const iconv_t from = iconv_open(name, kUtf16);
        if (from == iconv_t(-1)) { // NOLINT(performance-no-int-to-ptr): iconv's own failure value
            iconv_close(to);
            continue;
        }
        std::unique_ptr<FbCodec> codec(new FbCodec(charsetId, Kind::Native));
        codec->m_toUtf16 = to;
        codec->m_fromUtf16 = from;
        return codec;
    }
    return nullptr;
#endif
}

int FbCodec::charsetId(QByteArrayView name)
{
    for (const CharsetInfo& c : kCharsets) {
        if (name.compare(QByteArrayView(c.name), Qt::CaseInsensitive) == 0)
            return c.id;
    }
    return -1;
}

int FbCodec::bytesPerChar(int charsetId)
{
    const CharsetInfo* info = findCharset(charsetId);
    return info ? info->bytesPerChar : 1;
}

FbCodec::~FbCodec()
{
#if !defined(Q_OS_WIN)
    if (m_toUtf16)
        iconv_close(toIconv(m_toUtf16));
    if (m_fromUtf16)
        iconv_close(toIconv(m_fromUtf16));
#endif
}

QString FbCodec::toUnicode(const char* data, qsizetype size) const
{
    switch (m_kind) {
    case Kind::Utf8:
        return QString::fromUtf8(data, size);
    case Kind::Latin1:
    case Kind::Binary:
        return QString::fromLatin1(data, size);
    case Kind::Native:
        break;
    }
    if (size <= 0)
        return QString(QLatin1String(""));
#if defined(Q_OS_WIN)
    return decodeCodePage(m_codePage, data, size);
#else
    // One byte never makes more than one UTF-16 unit in these sets, but leave room for any that do.
    QString out(size + 8, Qt::Uninitialized);
    const iconv_t cd = toIconv(m_toUtf16);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(data);
    size_t inLeft = size_t(size);
    qsizetype written = 0;
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(out.data() + written);
        size_t outLeft = size_t(out.size() - written) * 2;
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        written = (outPtr - reinterpret_cast<char*>(out.data())) / 2;
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // A byte that is no character of the set, or a character cut short: mark it and go on.
        if (written >= out.size())
            out.resize(out.size() * 2);
        out[written++] = QChar(kReplacement);
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate(written);
    return out;
#endif
}

QByteArray FbCodec::fromUnicode(QStringView text) const
{
    QByteArray out;
    fromUnicode(text, &out);
    return out;
}

void FbCodec::fromUnicode(QStringView text, QByteArray* out) const
{
    // Writes over *out, keeping its storage: parameters are encoded at every exec.
    const qsizetype n = text.size();
    switch (m_kind) {
    case Kind::Utf8: {
        out->resize(n * 3);
        char* p = out->data();
        for (qsizetype i = 0; i < n; ++i) {
            char32_t u = text[i].unicode();
            if (u < 0x80) {
                *p++ = char(u);
                continue;
            }
            if (u < 0x800) {
                *p++ = char(0xC0 | (u >> 6));
                *p++ = char(0x80 | (u & 0x3F));
                continue;
            }
            if (QChar::isSurrogate(u)) {
                if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate()) {
                    u = QChar::surrogateToUcs4(char16_t(u), text[++i].unicode());
                    *p++ = char(0xF0 | (u >> 18));
                    *p++ = char(0x80 | ((u >> 12) & 0x3F));
                    *p++ = char(0x80 | ((u >> 6) & 0x3F));
                    *p++ = char(0x80 | (u & 0x3F));
                    continue;
                }
                u = 0xFFFD; // half a pair
            }
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
        out->truncate(p - out->constData());
        return;
    }
    case Kind::Latin1:
    case Kind::Binary: {
        out->resize(n);
        char* p = out->data();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = text[i].unicode();
            p[i] = u < 0x100 ? char(u) : '?';
        }
        return;
    }
    case Kind::Native:
        break;
    }
    if (text.isEmpty()) {
        out->resize(0);
        return;
    }
#if defined(Q_OS_WIN)
    encodeCodePage(m_codePage, text, out);
#else
    out->resize(n * 2 + 8);
    const iconv_t cd = toIconv(m_fromUtf16);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.utf16()));
    size_t inLeft = size_t(n) * 2;
    qsizetype written = 0;
    while (inLeft > 0) {
        char* outPtr = out->data() + written;
        size_t outLeft = size_t(out->size() - written);
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        written = outPtr - out->data();
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {
            out->resize(out->size() * 2);
            continue;
        }
        // No such character in the set (or half a surrogate pair): the server gets a '?'.
        if (written >= out->size())
            out->resize(out->size() * 2);
        (*out)[written++] = '?';
        // A whole pair is one character; half a pair is one unit, and what follows it stays.
        const auto* units = reinterpret_cast<const char16_t*>(in);
        const size_t skip = (QChar::isHighSurrogate(units[0]) && inLeft >= 4 && QChar::isLowSurrogate(units[1])) ? 4 : 2;
        in += qMin(skip, inLeft);
        inLeft -= qMin(skip, inLeft);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out->truncate(written);
#endif
}
