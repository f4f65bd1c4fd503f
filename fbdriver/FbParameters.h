#pragma once

#include "fbdriver/FbRef.h"

#include <QByteArray>
#include <QList>
#include <QSqlError>
#include <QVariant>

#include <functional>
#include <vector>

class FbConnection;

namespace Firebird {
class IMessageMetadata;
class ITransaction;
} // namespace Firebird

// The parameters of one statement, encoded into the input message of each execute. A value goes
// in the type the server asks for when it fits there; otherwise the whole message is sent in types
// of our own (text the server converts, wider integers, a long enough VARCHAR), kept for the next
// executes while their values fit it too. Null values of Qt's types (QString(), QDate() …) are NULL.
class FbParameters
{
public:
    FbParameters();
    ~FbParameters();
    FbParameters(const FbParameters&) = delete;
    FbParameters& operator=(const FbParameters&) = delete;

    // The parameters as the server describes them; false with c->status() set.
    bool describe(FbConnection* c, FbRef<Firebird::IMessageMetadata> server);
    void clear();
    int count() const { return int(m_server.wires.size()); }

    // Encodes values for the next execute (blobs are written in transaction). False with *error
    // set; name(i) is how an error names parameter i.
    bool bind(FbConnection* c, Firebird::ITransaction* transaction, const QList<QVariant>& values,
              const std::function<QString(int)>& name, QSqlError* error);
    // The message bind() filled: its description and its buffer.
    Firebird::IMessageMetadata* metadata() const { return m_current; }
    void* buffer() { return m_buffer.data(); }

private:
    // How one parameter travels: a type of the message we send.
    struct Wire {
        unsigned type = 0;
        int subType = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charset = 0;
    };
    struct Slot {
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    // A message layout: its description, the type of each value and where it lies.
    struct Message {
        FbRef<Firebird::IMessageMetadata> metadata;
        std::vector<Wire> wires;
        std::vector<Slot> slots;
        unsigned size = 0;
    };
    enum class Choice { Ok, TooLong, Unsupported };

    static bool fits(const Wire& want, const Wire& have);
    static bool fitsAll(const std::vector<Wire>& wires, const std::vector<unsigned char>& nulls, const Message& message);
    static Choice textWire(FbConnection* c, const Wire& server, const QByteArray& bytes, Wire* wire);
    static Choice bytesWire(FbConnection* c, const Wire& server, const QByteArray& bytes, Wire* wire);
    static bool numberWire(const Wire& server, const QVariant& value, Wire* wire, QByteArray* bytes);
    static bool layout(FbConnection* c, Message* message);

    // How value goes where the server expects server: *wire, and the bytes of text and binary values.
    static Choice chooseWire(FbConnection* c, const Wire& server, const QVariant& value, Wire* wire, QByteArray* bytes);
    bool chooseWires(FbConnection* c, const QList<QVariant>& values, const std::function<QString(int)>& name,
                     QSqlError* error);
    // The message this execute's values travel in: the server's, our last one, or a new one of ours.
    const Message* chooseMessage(FbConnection* c, QSqlError* error);
    static FbRef<Firebird::IMessageMetadata> buildInput(FbConnection* c, const std::vector<Wire>& wires);
    bool encode(FbConnection* c, Firebird::ITransaction* transaction, const Message& message,
                const QList<QVariant>& values, QSqlError* error);
    bool writeBlob(FbConnection* c, Firebird::ITransaction* transaction, const QByteArray& bytes,
                   unsigned char* target, QSqlError* error);

    Message m_server; // as the server describes the parameters
    Message m_built;  // ours, when values need other types
    Firebird::IMessageMetadata* m_current = nullptr;
    std::vector<Wire> m_wires;         // this execute's choice
    std::vector<QByteArray> m_bytes;   // this execute's text and binary values
    std::vector<unsigned char> m_nulls;
    std::vector<unsigned char> m_buffer;
};
