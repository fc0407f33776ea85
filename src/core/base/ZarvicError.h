#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace zarvic::core {

// A failure of the program, carrying the message shown to the learner (Russian text).
class ZarvicError : public std::exception
{
public:
    explicit ZarvicError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Raised by an operation that has already told the user why it stops; never shown.
class EBreakSignaledException : public ZarvicError
{
public:
    EBreakSignaledException() : ZarvicError(QStringLiteral("Break signaked!")) {}
};

} // namespace zarvic::core
