/*
 * Opens and ends a Firebird attachment, builds the parameter blocks for it and its transactions,
 * and turns status vectors into Qt errors. Options are parsed into Settings first; the constructor
 * derives the transaction block from them and attach() the database block, after which
 * transactions can start. Calls report into the one shared m_status, so an error has to be
 * collected with takeError() or cleared with dropError() before the next call. Both notice codes
 * that mean the connection is gone and set m_lost, after which ended() no longer calls the server.
 */
#include "fbdriver/FbConnection.h"

#include "fbdriver/FbClient.h"
#include "fbdriver/FbCodec.h"

#include <QStringList>

#include <cstring>

using namespace Firebird;

namespace {

// A match here marks the whole connection lost, so a code that a single failed statement can also
// raise does not belong in the list.
constexpr ISC_STATUS kLostCodes[] = {
    isc_network_error,      // 335544721
    isc_net_read_err,       // 335544726
    isc_net_write_err,      // 335544727
    isc_lost_db_connection, // 335544741
    isc_conn_lost,          // 335544648
    isc_att_shutdown,       // 335544856
    isc_shutdown,           // 335544528
};

// *out is written only for a known word, so a refused value leaves the setting as it was.
bool parseBool(const QString& value, bool* out)
{
    const QString v = value.toLower();
    if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes")) {
        *out = true;
        return true;
    }
    if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no")) {
        *out = false;
        return true;
    }
    return false;
}

QString badValue(const QString& key, const QString& value)
{
    return QStringLiteral("Invalid value \"%1\" for connect option %2").arg(value, key);
}

// Appends tag, length, bytes. The length is a single byte, so data may have at most 255; attach()
// cuts user, password and role to that. A role "APP" becomes the tag, 3, 'A', 'P', 'P'.
void addItem(std::vector<unsigned char>& dpb, unsigned char tag, const char* data, size_t size)
{
    dpb.push_back(tag);
    dpb.push_back(static_cast<unsigned char>(size));
    dpb.insert(dpb.end(), data, data + size);
}

} // namespace

// Items apply from left to right, so a repeated key takes its last value. On an error the earlier
// items are already stored in *settings.
bool FbConnection::parseOptions(const QString& options, Settings* settings, QString* error)
{
    settings->vendorLib = FbClient::defaultLibraryName();
    const QStringList items = options.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        // Only the first '=' separates, so a value may contain more of them. Without one the value
        // is empty: a bare CHARSET means UTF8, a bare DIALECT is refused.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? item : item.left(eq)).trimmed().toUpper();
        const QString value = eq < 0 ? QString() : item.mid(eq + 1).trimmed();
        if (key == QLatin1String("VENDORLIB")) {
            if (!value.isEmpty())
                settings->vendorLib = value;
        } else if (key == QLatin1String("CHARSET") || key == QLatin1String("ISC_DPB_LC_CTYPE")) {
            const QByteArray name = value.isEmpty() ? QByteArrayLiteral("UTF8") : value.toUpper().toLatin1();
            const int id = FbCodec::charsetId(name);
            if (id < 0) {
                *error = QStringLiteral("Unsupported character set ") + value;
                return false;
            }
            settings->charset = name;
            settings->charsetId = id;
        } else if (key == QLatin1String("ROLE") || key == QLatin1String("ISC_DPB_SQL_ROLE_NAME")) {
            settings->role = value.toUtf8();
        } else if (key == QLatin1String("DIALECT")) {
            bool ok = false;
            const int d = value.toInt(&ok);
            if (!ok || d < 1 || d > 3) {
                *error = badValue(key, value);
                return false;
            }
            settings->dialect = d;
        } else if (key == QLatin1String("WAIT_ON_LOCKS")) {
            if (!parseBool(value, &settings->waitOnLocks)) {
                *error = badValue(key, value);
                return false;
            }
        } else if (key == QLatin1String("CONNECT_TIMEOUT")) {
            bool ok = false;
            const int seconds = value.toInt(&ok);
            if (!ok || seconds < 0) {
                *error = badValue(key, value);
                return false;
            }
            settings->connectTimeout = seconds;
        } else if (key == QLatin1String("ISOLATION")) {
            const QString v = value.toLower();
            if (v == QLatin1String("readcommited") || v == QLatin1String("readcommitted")
                || v == QLatin1String("dirtyread")) {
                settings->snapshot = false;
            } else if (v == QLatin1String("repeatableread") || v == QLatin1String("snapshot")) {
                settings->snapshot = true;
            } else {
                *error = badValue(key, value);
                return false;
            }
        }
    }
    return true;
}

// m_status is built on m_rawStatus, so the header must declare the raw status first. Default
// settings give the block version3, read, read_committed, rec_version, wait.
FbConnection::FbConnection(IMaster* master, const Settings& settings, std::unique_ptr<FbCodec> codec)
    : m_master(master)
    , m_util(master->getUtilInterface())
    , m_rawStatus(master->getStatus())
    , m_status(m_rawStatus)
    , m_settings(settings)
    // Read only, so the library can never write; read committed sees every commit as it happens.
    , m_tpb{isc_tpb_version3, isc_tpb_read}
    , m_codec(std::move(codec))
{
    if (m_settings.snapshot) {
        m_tpb.push_back(isc_tpb_concurrency);
    } else {
        m_tpb.push_back(isc_tpb_read_committed);
        m_tpb.push_back(isc_tpb_rec_version);
    }
    m_tpb.push_back(m_settings.waitOnLocks ? isc_tpb_wait : isc_tpb_nowait);
}

// detach() still reports through m_status, so the raw status is disposed of last.
FbConnection::~FbConnection()
{
    detach();
    m_rawStatus->dispose();
}

bool FbConnection::attach(const QString& database, const QString& user, const QString& password, QSqlError* error)
{
    m_provider.reset(m_master->getDispatcher());

    QByteArray name = database.toUtf8();
    QByteArray userName = user.toUtf8();
    QByteArray secret = password.toUtf8();
    std::vector<unsigned char> dpb;
    dpb.reserve(64 + size_t(name.size() + userName.size() + secret.size()));
    dpb.push_back(isc_dpb_version1);
    // Names and password are UTF-8; the client converts the file name for the system.
    dpb.push_back(isc_dpb_utf8_filename);
    dpb.push_back(0);
    if (!userName.isEmpty())
        addItem(dpb, isc_dpb_user_name, userName.constData(), size_t(qMin<qsizetype>(userName.size(), 255)));
    if (!secret.isEmpty())
        addItem(dpb, isc_dpb_password, secret.constData(), size_t(qMin<qsizetype>(secret.size(), 255)));
    addItem(dpb, isc_dpb_lc_ctype, m_settings.charset.constData(), size_t(m_settings.charset.size()));
    if (!m_settings.role.isEmpty())
        addItem(dpb, isc_dpb_sql_role_name, m_settings.role.constData(), size_t(qMin<qsizetype>(m_settings.role.size(), 255)));
    const unsigned char dialect[4] = {static_cast<unsigned char>(m_settings.dialect), 0, 0, 0};
    addItem(dpb, isc_dpb_sql_dialect, reinterpret_cast<const char*>(dialect), sizeof dialect);
    if (m_settings.connectTimeout > 0) {
        // How long the client waits for a server that accepted the connection to answer it.
        const auto t = static_cast<quint32>(m_settings.connectTimeout);
        // Lowest byte first: 300 seconds is 0x012C and goes out as 0x2C, 0x01, 0, 0.
        const unsigned char timeout[4] = {static_cast<unsigned char>(t), static_cast<unsigned char>(t >> 8),
                                          static_cast<unsigned char>(t >> 16), static_cast<unsigned char>(t >> 24)};
        addItem(dpb, isc_dpb_connect_timeout, reinterpret_cast<const char*>(timeout), sizeof timeout);
    }

    m_attachment.reset(m_provider->attachDatabase(&m_status, name.constData(), unsigned(dpb.size()), dpb.data()));
    // The block holds the password too. Both buffers are cleared before the outcome is looked at,
    // so the failure return cannot skip it.
    wipe(dpb.data(), dpb.size());
    wipe(secret.data(), size_t(secret.size()));

    if (failed() || !m_attachment) {
        *error = takeError(QStringLiteral("Unable to open database"), QSqlError::ConnectionError);
        m_attachment.reset();
        // takeError() may have noted a network error as a loss, but no connection existed yet to
        // be lost.
        m_lost = false;
        return false;
    }
    return true;
}

// A successful detach releases the interface itself, so closed() must come before reset(); after a
// failure reset() still has to let go. The provider goes after the attachment it made.
void FbConnection::detach()
{
    if (m_attachment) {
        // Tried also on a lost connection: the client then lets go of its side.
        m_attachment->detach(&m_status);
        if (failed())
            dropError();
        else
            m_attachment.closed();
        m_attachment.reset();
    }
    m_provider.reset();
}

// The converter stays owned by the connection. m_codecs holds pointers, so those handed out
// earlier stay valid as the list grows. A set that create() does not know falls back to the
// connection's own converter and is not remembered.
const FbCodec* FbConnection::codecFor(int charsetId)
{
    if (charsetId == FbCodec::Octets)
        return nullptr;
    if (charsetId == FbCodec::None || charsetId == m_settings.charsetId)
        return m_codec.get();
    for (const auto& c : m_codecs) {
        if (c->charsetId() == charsetId)
            return c.get();
    }
    std::unique_ptr<FbCodec> codec = FbCodec::create(charsetId);
    if (!codec)
        return m_codec.get();
    m_codecs.push_back(std::move(codec));
    return m_codecs.back().get();
}

// The code and the lost mark are read before init() clears the vector v points to. On a lost
// connection with no error in the status, as after a skipped call, the remembered error is
// returned and both arguments are ignored.
QSqlError FbConnection::takeError(const QString& driverText, QSqlError::ErrorType type)
{
    if (m_lost && !failed())
        return m_lostError;
    char buffer[2048];
    const unsigned n = m_util->formatStatus(buffer, sizeof buffer, &m_status);
    QString text = m_codec->toUnicode(buffer, qsizetype(qMin<unsigned>(n, unsigned(std::strlen(buffer)))));
    const intptr_t* v = m_status.getErrors();
    const QString code = (v[0] == isc_arg_gds && v[1] != 0) ? QString::number(v[1]) : QString();
    const bool lost = isLostCode(v);
    m_status.init();
    QSqlError error(driverText, text, type, code);
    if (lost)
        noteLost(error);
    return error;
}

// takeError() is called for its side effect: it notes the loss and keeps the message for
// lostError(). Once a loss is noted, later errors are just cleared.
void FbConnection::dropError()
{
    if (failed() && isLostCode(m_status.getErrors()) && !m_lost)
        noteLost(takeError(QStringLiteral("Connection lost"), QSqlError::ConnectionError));
    m_status.init();
}

void FbConnection::noteLost(const QSqlError& error)
{
    if (m_lost)
        return;
    m_lost = true;
    m_lostError = error;
}

// Call only after a successful attach(). On failure the error stays in m_status for the caller to
// take.
FbRef<ITransaction> FbConnection::startTransaction()
{
    FbRef<ITransaction> t(m_attachment->startTransaction(&m_status, unsigned(m_tpb.size()), m_tpb.data()));
    if (failed())
        t.reset();
    return t;
}

// closed() follows only a successful call, which has already released the interface. After false
// the reference still holds it, and the caller's local lets go on leaving its scope.
template <typename T, typename Call>
bool FbConnection::ended(FbRef<T>& object, Call call)
{
    if (m_lost)
        return false;
    call(object.get());
    if (failed()) {
        dropError();
        return false;
    }
    object.closed();
    return true;
}

// Moving into a local empties the caller's reference on every path. A failed commit is followed by
// a rollback, unless the failure showed the connection lost: then the second ended() returns at
// once.
void FbConnection::endTransaction(FbRef<ITransaction>& transaction)
{
    FbRef<ITransaction> t = std::move(transaction);
    if (t && !ended(t, [this](ITransaction* p) { p->commit(&m_status); }))
        ended(t, [this](ITransaction* p) { p->rollback(&m_status); });
}

void FbConnection::closeCursor(FbRef<IResultSet>& cursor)
{
    FbRef<IResultSet> c = std::move(cursor);
    if (c)
        ended(c, [this](IResultSet* p) { p->close(&m_status); });
}

void FbConnection::freeStatement(FbRef<IStatement>& statement)
{
    FbRef<IStatement> s = std::move(statement);
    if (s)
        ended(s, [this](IStatement* p) { p->free(&m_status); });
}

// Entries take two slots, except isc_arg_cstring with three (tag, length, pointer). In {gds, code,
// cstring, 5, text, gds, 335544741, end} the steps land on 0, 2 and 5, where the code matches; a
// step of two from the cstring would take the text pointer for a tag. A null vector gives false.
bool FbConnection::isLostCode(const intptr_t* v)
{
    while (v && *v != isc_arg_end) {
        if (v[0] == isc_arg_gds) {
            for (ISC_STATUS code : kLostCodes) {
                if (v[1] == code)
                    return true;
            }
        }
        v += (v[0] == isc_arg_cstring) ? 3 : 2;
    }
    return false;
}

void FbConnection::wipe(void* data, size_t size)
{
    // volatile so that the compiler cannot drop the stores to memory about to be freed.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}
