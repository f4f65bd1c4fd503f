#pragma once

#include <QString>
#include <stdexcept>

namespace toolkit {

// An error that the default error box shows to the user: database, conversion and set-up failures.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, qint64 code = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code) {}
    QString message() const { return m_message; }
    // The server's error code where there is one (Firebird's first status code), else 0.
    qint64 code() const { return m_code; }

private:
    QString m_message;
    qint64 m_code;
};

// The user stopped the wait (Esc, closing the window): the action ends without a message.
class Cancelled : public Error {
public:
    Cancelled() : Error(QStringLiteral("Cancelled")) {}
};

} // namespace toolkit
