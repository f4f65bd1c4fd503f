/*
 * Turns the values bound to a statement into the input message the client library sends with an
 * execute. For each value bind() first picks a wire type and encodes its text or binary bytes,
 * then finds or builds one message layout that holds all the wires, and last writes null flags and
 * values at that layout's offsets. Wires, bytes and null marks sit in parallel vectors indexed by
 * parameter, filled by the first step and read by the later ones. describe() has to succeed before
 * bind(), as the server's description fixes the parameter count and the preferred types.
 * metadata() and buffer() belong together and are to be fetched after each bind(), which may
 * replace either.
 */
#include "fbdriver/FbParameters.h"

#include "fbdriver/FbCodec.h"
#include "fbdriver/FbConnection.h"
#include "fbdriver/FbMessage.h"

#include <QDateTime>

#include <firebird/Interface.h>

#include <limits>

using namespace Firebird;
using namespace fbmessage;

namespace {

// The longest VARCHAR the server takes, in bytes; a message's varying length is kept in 16 bits.
constexpr qsizetype kMaxVarying = 32765;

const QString& executeText()
{
    static const QString text = QStringLiteral("Unable to execute statement");
    return text;
}

// Null values of Qt's types are SQL NULL, as Qt's own drivers take them; an invalid date or time
// is no date or time at all.
bool isNullValue(const QVariant& v)
{
    // In Qt 6 a QVariant holding a null QString or an invalid QDate is not null itself, so the
    // contained value has to be asked below. An empty but non-null string stays a value and is
    // sent as ''.
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDate:
        return !static_cast<const QDate*>(v.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(v.constData())->isValid();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(v.constData())->isValid();
    default:
        return false;
    }
}

// Whether v can be stored in an integer slot of this type without losing bits; a type that is no
// integer slot gives false. 40000, for example, is past SQL_SHORT's 32767 but fits SQL_LONG.
bool inRangeOf(unsigned type, qlonglong v)
{
    switch (type) {
    case SQL_INT64:
        return true;
    case SQL_LONG:
        return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    case SQL_SHORT:
        return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
    default:
        return false;
    }
}

} // namespace

FbParameters::FbParameters() = default;

FbParameters::~FbParameters() = default;

// Takes over the server's metadata and copies each parameter's type out of it, so that later
// executes compare plain Wire values instead of asking the library again. layout() then adds the
// offsets.
bool FbParameters::describe(FbConnection* c, FbRef<IMessageMetadata> server)
{
    CheckStatusWrapper* st = c->status();
    m_server.metadata = std::move(server);
    IMessageMetadata* in = m_server.metadata.get();
    const unsigned count = in->getCount(st);
    m_server.wires.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Wire& w = m_server.wires[i];
        w.type = in->getType(st, i);
        w.subType = in->getSubType(st, i);
        w.length = in->getLength(st, i);
        w.scale = in->getScale(st, i);
        // The low byte is the character set and the byte above it the collation. Without the mask
        // a column with its own collation would not compare equal to a plain character set id:
        // 0x0104 becomes 4.
        w.charset = in->getCharSet(st, i) & 0xFF;
    }
    return layout(c, &m_server);
}

// m_current borrows its pointer from one of the two messages, so it has to go with them. The
// scratch vectors and the buffer stay allocated for the next statement.
void FbParameters::clear()
{
    m_server = Message{};
    m_built = Message{};
    m_current = nullptr;
}

// Offsets come from the library and are not computed here, because it decides the order, the
// alignment and the place of the null flags. The message must already hold its metadata.
bool FbParameters::layout(FbConnection* c, Message* message)
{
    CheckStatusWrapper* st = c->status();
    IMessageMetadata* metadata = message->metadata.get();
    const unsigned n = metadata->getCount(st);
    message->slots.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        message->slots[i].offset = metadata->getOffset(st, i);
        message->slots[i].nullOffset = metadata->getNullOffset(st, i);
    }
    message->size = metadata->getMessageLength(st);
    return !c->failed();
}

// The steps depend on each other: wires decide the message, and the message decides the offsets.
// The blob ids put in the buffer come from the given transaction. After false the buffer may hold
// just some of the values and must not be executed.
bool FbParameters::bind(FbConnection* c, ITransaction* transaction, const QList<QVariant>& values,
                        const std::function<QString(int)>& name, QSqlError* error)
{
    const size_t n = m_server.wires.size();
    // The later steps index values by the server's count, so a shorter list would be read past its
    // end.
    if (size_t(values.size()) != n) {
        *error = QSqlError(executeText(),
                           QStringLiteral("Parameter count mismatch: %1 expected, %2 given").arg(n).arg(values.size()),
                           QSqlError::StatementError);
        return false;
    }
    if (!chooseWires(c, values, name, error))
        return false;
    const Message* message = chooseMessage(c, error);
    if (!message)
        return false;
    // A borrowed pointer; the reference is held by m_server or m_built.
    m_current = message->metadata.get();
    return encode(c, transaction, *message, values, error);
}

// Stops at the first value that cannot travel, leaving the entries after it unset for this
// execute.
bool FbParameters::chooseWires(FbConnection* c, const QList<QVariant>& values, const std::function<QString(int)>& name,
                               QSqlError* error)
{
    const size_t n = m_server.wires.size();
    m_wires.resize(n);
    // Resizing keeps bytes from an earlier execute. That does no harm: an entry is rewritten when
    // its value goes as text, binary or blob, and encode() reads it in just those cases.
    m_bytes.resize(n);
    m_nulls.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const QVariant& value = values.at(qsizetype(i));
        if (isNullValue(value)) {
            // A NULL travels in any slot.
            m_nulls[i] = 1;
            m_wires[i] = m_server.wires[i];
            continue;
        }
        switch (chooseWire(c, m_server.wires[i], value, &m_wires[i], &m_bytes[i])) {
        case Choice::Ok:
            break;
        case Choice::TooLong:
            // Past this the length would wrap in the message and the server would get another value.
            *error = QSqlError(executeText(),
                               QStringLiteral("%1 is %2 bytes long; the server takes at most %3 bytes of text or "
                                              "binary data where no blob is expected")
                                   .arg(name(int(i)))
                                   .arg(m_bytes[i].size())
                                   .arg(kMaxVarying),
                               QSqlError::StatementError);
            return false;
        case Choice::Unsupported:
            *error = QSqlError(executeText(),
                               QStringLiteral("Unsupported type %1 of parameter %2")
                                   .arg(QLatin1String(value.typeName()))
                                   .arg(i + 1),
                               QSqlError::StatementError);
            return false;
        }
    }
    return true;
}

// Decides from the value's own type first and the server's type second. Text is encoded before a
// slot is chosen, because slot lengths count bytes and not characters: "é" is one character but
// two bytes in UTF-8.
FbParameters::Choice FbParameters::chooseWire(FbConnection* c, const Wire& server, const QVariant& value, Wire* wire,
                                              QByteArray* bytes)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        const bool text = isTextType(server.type) || server.type == SQL_BLOB;
        const FbCodec* codec = text ? c->codecFor(int(server.charset)) : nullptr;
        // Reached with no codec when the target is neither text nor blob, or when there is none
        // for its character set; the connection's codec then does the work.
        if (!codec)
            codec = c->codec();
        codec->fromUnicode(*static_cast<const QString*>(value.constData()), bytes);
        return textWire(c, server, *bytes, wire);
    }
    case QMetaType::QByteArray:
        *bytes = value.toByteArray();
        return bytesWire(c, server, *bytes, wire);
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        if (numberWire(server, value, wire, bytes))
            return Choice::Ok;
        // An integer beyond 64 bits: as its digits, for the server to convert.
        return textWire(c, server, *bytes, wire);
    // Dates and times keep their own type whatever the server asks for. A QDate for a TIMESTAMP
    // parameter therefore fails the match with the server's message and goes in one of ours, for
    // the server to convert.
    case QMetaType::QDate:
        *wire = Wire{SQL_TYPE_DATE, 0, sizeof(ISC_DATE), 0, 0};
        return Choice::Ok;
    case QMetaType::QTime:
        *wire = Wire{SQL_TYPE_TIME, 0, sizeof(ISC_TIME), 0, 0};
        return Choice::Ok;
    case QMetaType::QDateTime:
        *wire = Wire{SQL_TIMESTAMP, 0, sizeof(ISC_TIMESTAMP), 0, 0};
        return Choice::Ok;
    // Other types go as their string form if Qt can convert them, a QUuid for instance.
    default:
        if (value.canConvert<QString>()) {
            c->codec()->fromUnicode(value.toString(), bytes);
            return textWire(c, server, *bytes, wire);
        }
        return Choice::Unsupported;
    }
}

// Text in the server's slot when it fits, else as a VARCHAR of its own length for the server to
// convert to whatever it expects.
FbParameters::Choice FbParameters::textWire(FbConnection* c, const Wire& server, const QByteArray& bytes, Wire* wire)
{
    // A blob slot takes text of any length, since the message carries just an id. For a 10-byte
    // text slot, 8 bytes go in the server's type, while 12 bytes become a VARCHAR of 12. "42" for
    // an INTEGER becomes a VARCHAR of 2.
    if ((isTextType(server.type) && unsigned(bytes.size()) <= server.length) || server.type == SQL_BLOB) {
        *wire = server;
        return Choice::Ok;
    }
    // Must come before the wire is built, as encode() writes the length in 16 bits. An empty
    // string gets a declared length of 1, yet its stored length is still 0.
    if (bytes.size() > kMaxVarying)
        return Choice::TooLong;
    *wire = Wire{SQL_VARYING, 0, unsigned(qMax<qsizetype>(bytes.size(), 1)), 0, unsigned(c->settings().charsetId)};
    return Choice::Ok;
}

// Binary data: as text of the connection's set where text is expected, else as OCTETS.
FbParameters::Choice FbParameters::bytesWire(FbConnection* c, const Wire& server, const QByteArray& bytes, Wire* wire)
{
    if (server.type == SQL_BLOB || (isTextType(server.type) && unsigned(bytes.size()) <= server.length)) {
        *wire = server;
        return Choice::Ok;
    }
    if (bytes.size() > kMaxVarying)
        return Choice::TooLong;
    const unsigned charset = isTextType(server.type) && server.charset != FbCodec::Octets
                               ? unsigned(c->settings().charsetId)
                               : unsigned(FbCodec::Octets);
    *wire = Wire{SQL_VARYING, 0, unsigned(qMax<qsizetype>(bytes.size(), 1)), 0, charset};
    return Choice::Ok;
}

// Booleans, integers and floating point numbers. False, with *bytes holding the value's digits, for
// an integer that does not fit in 64 bits.
bool FbParameters::numberWire(const Wire& server, const QVariant& value, Wire* wire, QByteArray* bytes)
{
    // The fallback for integers, with scale 0. A NUMERIC(9,2) parameter is an integer slot of
    // scale -2, where a raw 5 would mean 0.05; sent as a 64-bit integer of scale 0, it reaches the
    // server as 5 and is rescaled there.
    const Wire int64{SQL_INT64, 0, 8, 0, 0};
    switch (value.typeId()) {
    case QMetaType::Bool:
        // A number where a number is expected, 1 or 0, as Qt's own driver binds it.
        if (isIntegerType(server.type) || server.type == SQL_FLOAT || server.type == SQL_DOUBLE
            || server.type == SQL_D_FLOAT) {
            *wire = isIntegerType(server.type) && server.scale == 0 ? server : int64;
            return true;
        }
        *wire = Wire{SQL_BOOLEAN, 0, 1, 0, 0};
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        *wire = server.type == SQL_DOUBLE ? server : Wire{SQL_DOUBLE, 0, 8, 0, 0};
        return true;
    default:
        break;
    }
    // Tested before the 64-bit conversion, so an integer too big for it can still be bound to a
    // BOOLEAN.
    if (server.type == SQL_BOOLEAN) {
        // Any number but 0 is true, as Qt's own driver binds it.
        *wire = server;
        return true;
    }
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    // toLongLong() can wrap a large unsigned value and still report success: 18446744073709551615
    // would turn into -1. Hence the separate test, after which the value travels as its 20 digits.
    if (!ok || (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))) {
        *bytes = value.toString().toLatin1();
        return false;
    }
    *wire = isIntegerType(server.type) && server.scale == 0 && inRangeOf(server.type, v) ? server : int64;
    return true;
}

// Whether a value that wants one wire can be written in a slot of another. Text may be shorter
// than its slot, so 5 bytes fit a VARCHAR of 20 but not the reverse; the character set must match
// because the slot's description tells the server how to read the bytes. Blobs ignore length,
// their data being outside the message.
bool FbParameters::fits(const Wire& want, const Wire& have)
{
    if (want.type != have.type || want.scale != have.scale || want.charset != have.charset)
        return false;
    if (want.type == SQL_BLOB)
        return want.subType == have.subType;
    if (isTextType(want.type))
        return want.length <= have.length;
    return want.length == have.length;
}

// A message not yet described or built fits nothing. NULLs are skipped, as their slot's type does
// not matter.
bool FbParameters::fitsAll(const std::vector<Wire>& wires, const std::vector<unsigned char>& nulls,
                           const Message& message)
{
    if (!message.metadata || message.wires.size() != wires.size())
        return false;
    for (size_t i = 0; i < wires.size(); ++i) {
        if (!nulls[i] && !fits(wires[i], message.wires[i]))
            return false;
    }
    return true;
}

// Prefers the server's own message, then the last one built, and builds another when neither fits.
// One misfit moves the whole set of values to our message, since a message has a single
// description.
const FbParameters::Message* FbParameters::chooseMessage(FbConnection* c, QSqlError* error)
{
    if (fitsAll(m_wires, m_nulls, m_server))
        return &m_server;
    if (fitsAll(m_wires, m_nulls, m_built))
        return &m_built;
    // Lengths only grow, so that values of varying length soon stop asking for a new message.
    const size_t n = m_wires.size();
    // With an earlier message of ours, NULLs take over its slot types and text its longer lengths.
    // Strings of 5, 12 and 8 bytes thus cost two builds: the third fits the VARCHAR of 12.
    const bool hadOne = m_built.wires.size() == n;
    std::vector<Wire> wires = m_wires;
    for (size_t i = 0; i < n; ++i) {
        if (m_nulls[i])
            wires[i] = hadOne ? m_built.wires[i] : m_server.wires[i];
        else if (hadOne && isTextType(wires[i].type) && m_built.wires[i].type == wires[i].type)
            wires[i].length = qMax(wires[i].length, m_built.wires[i].length);
    }
    // Built aside first, so that a failure here leaves the previous m_built whole for later
    // executes.
    FbRef<IMessageMetadata> metadata = buildInput(c, wires);
    if (metadata) {
        m_built.metadata = std::move(metadata);
        m_built.wires = std::move(wires);
        if (layout(c, &m_built))
            return &m_built;
    }
    *error = c->takeError(QStringLiteral("Unable to bind parameters"), QSqlError::StatementError);
    return nullptr;
}

// Describes our wires to the library's builder, which returns finished metadata. An empty
// reference means failure, which chooseMessage() turns into the caller's error.
FbRef<IMessageMetadata> FbParameters::buildInput(FbConnection* c, const std::vector<Wire>& wires)
{
    CheckStatusWrapper* st = c->status();
    FbRef<IMetadataBuilder> builder(c->master()->getMetadataBuilder(st, unsigned(wires.size())));
    if (c->failed())
        return {};
    for (size_t i = 0; i < wires.size(); ++i) {
        const Wire& w = wires[i];
        const unsigned index = unsigned(i);
        builder->setType(st, index, w.type);
        builder->setSubType(st, index, w.subType);
        builder->setLength(st, index, w.length);
        builder->setScale(st, index, w.scale);
        builder->setCharSet(st, index, w.charset);
    }
    FbRef<IMessageMetadata> metadata(c->failed() ? nullptr : builder->getMetadata(st));
    if (c->failed())
        metadata.reset();
    return metadata;
}

// Writes by the message's types, which for values that are not NULL equal the chosen ones.
// Conversions are not checked again here; the earlier steps have settled that each value fits its
// slot.
bool FbParameters::encode(FbConnection* c, ITransaction* transaction, const Message& message,
                          const QList<QVariant>& values, QSqlError* error)
{
    // The buffer grows and is not shrunk or wiped, so bytes of earlier executes may remain behind
    // short values and in NULL slots. Growing can move it.
    if (m_buffer.size() < message.size)
        m_buffer.resize(message.size);
    unsigned char* buffer = m_buffer.data();
    for (size_t i = 0; i < m_wires.size(); ++i) {
        const Slot& slot = message.slots[i];
        const Wire& have = message.wires[i];
        // -1 marks NULL. The 0 has to be written as well, or a NULL from an earlier execute would
        // stick to this value.
        const short nullFlag = m_nulls[i] ? -1 : 0;
        store<short>(buffer + slot.nullOffset, nullFlag);
        if (m_nulls[i])
            continue;
        unsigned char* p = buffer + slot.offset;
        const QVariant& v = values.at(qsizetype(i));
        const QByteArray& bytes = m_bytes[i];
        switch (have.type) {
        case SQL_TEXT:
            // CHAR pads with blanks, binary CHAR with zero bytes.
            std::memcpy(p, bytes.constData(), size_t(bytes.size()));
            // The chosen slot is at least as long as the bytes, so the count cannot drop below
            // zero: 3 bytes in a slot of 5 leave 2 to pad.
            std::memset(p + bytes.size(), have.charset == FbCodec::Octets ? 0 : ' ', have.length - unsigned(bytes.size()));
            break;
        case SQL_VARYING:
            // A 16-bit byte count comes first and the data follows at p + 2, with no padding.
            store<unsigned short>(p, static_cast<unsigned short>(bytes.size()));
            std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
            break;
        // The narrowing loses nothing: this slot is picked for a Boolean or for a number that
        // passed inRangeOf().
        case SQL_SHORT:
            store<qint16>(p, qint16(v.toLongLong()));
            break;
        case SQL_LONG:
            store<qint32>(p, qint32(v.toLongLong()));
            break;
        case SQL_INT64:
            store<qint64>(p, v.toLongLong());
            break;
        case SQL_DOUBLE:
            store<double>(p, v.toDouble());
            break;
        case SQL_BOOLEAN:
            *p = v.toBool() ? 1 : 0;
            break;
        case SQL_TYPE_DATE:
            store<ISC_DATE>(p, encodeDate(v.toDate()));
            break;
        case SQL_TYPE_TIME:
            store<ISC_TIME>(p, encodeTime(v.toTime()));
            break;
        // Date and time go as the QDateTime shows them, with no time zone conversion. 1858-11-18
        // 00:00:01 becomes day 1 and time 10000.
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.toDateTime();
            ISC_TIMESTAMP ts;
            ts.timestamp_date = encodeDate(dt.date());
            ts.timestamp_time = encodeTime(dt.time());
            store<ISC_TIMESTAMP>(p, ts);
            break;
        }
        case SQL_BLOB:
            if (!writeBlob(c, transaction, bytes, p, error))
                return false;
            break;
        default:
            *error = QSqlError(executeText(), QStringLiteral("Unsupported type of parameter %1").arg(i + 1),
                               QSqlError::StatementError);
            return false;
        }
    }
    return true;
}

// Sends the data as a new blob and puts its id in the message slot. Empty data writes no segment
// and gives an empty blob, not NULL.
bool FbParameters::writeBlob(FbConnection* c, ITransaction* transaction, const QByteArray& bytes,
                             unsigned char* target, QSqlError* error)
{
    const QString failure = QStringLiteral("Unable to write a blob parameter");
    CheckStatusWrapper* st = c->status();
    ISC_QUAD id;
    FbRef<IBlob> blob(c->attachment()->createBlob(st, transaction, &id, 0, nullptr));
    if (c->failed()) {
        *error = c->takeError(failure, QSqlError::StatementError);
        return false;
    }
    constexpr qsizetype kChunk = 32768;
    // Sends at most 32768 bytes at a time: 70000 bytes go as 32768, 32768 and 4464. The loop ends
    // on the first failure, before another call can overwrite its status.
    for (qsizetype at = 0; at < bytes.size() && !c->failed(); at += kChunk)
        blob->putSegment(st, unsigned(qMin(kChunk, bytes.size() - at)), bytes.constData() + at);
    if (c->failed()) {
        *error = c->takeError(failure, QSqlError::StatementError);
        // The error was taken first because cancel() reports through the same status. If cancel()
        // fails too, its error is dropped and the caller sees the original one.
        blob->cancel(st);
        if (c->failed())
            c->dropError();
        else
            blob.closed();
        return false;
    }
    blob->close(st);
    if (c->failed()) {
        *error = c->takeError(failure, QSqlError::StatementError);
        return false;
    }
    // A successful close() or cancel() releases the blob interface itself, so closed() is called
    // just after success. The id is stored last, once the blob is complete.
    blob.closed();
    store<ISC_QUAD>(target, id);
    return true;
}
