#include "core/text/IniFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <algorithm>

IniFile::IniFile(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    // Every byte-order mark at the start goes: one left over would hide the first section
    // now and, when the file is written back and its first mark dropped on reading, show it
    // later, with the values set meanwhile in a second section of the same name.
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == QChar(0xFEFF))
        ++marks;
    text.remove(0, marks);
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    m_lines = text.split(breaks);
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

IniFile IniFile::load(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? IniFile(file.readAll()) : IniFile();
}

std::pair<int, int> IniFile::section(const QString& name) const
{
    int begin = -1;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines[i].trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            if (begin >= 0)
                return {begin, i};
            if (t.mid(1, t.size() - 2).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                begin = i + 1;
        }
    }
    return {begin, int(m_lines.size())};
}

int IniFile::find(const QString& sectionName, const QString& key) const
{
    const auto [begin, end] = section(sectionName);
    for (int i = begin; begin >= 0 && i < end; ++i) {
        const qsizetype eq = m_lines[i].indexOf(QLatin1Char('='));
        if (eq > 0 && m_lines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::value(const QString& sectionName, const QString& key) const
{
    const int i = find(sectionName, key);
    return i < 0 ? QString() : m_lines[i].mid(m_lines[i].indexOf(QLatin1Char('=')) + 1).trimmed();
}

void IniFile::setValue(const QString& sectionName, const QString& key, const QString& value)
{
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = key + QLatin1Char('=') + clean;
    const int i = find(sectionName, key);
    if (i >= 0) {
        m_lines[i] = line;
        return;
    }
    auto [begin, end] = section(sectionName);
    if (begin < 0) {
        m_lines.append(QLatin1Char('[') + sectionName + QLatin1Char(']'));
        m_lines.append(line);
        return;
    }
    while (end > begin && m_lines[end - 1].trimmed().isEmpty())
        --end;
    m_lines.insert(end, line);
}

QStringList IniFile::keys(const QString& sectionName) const
{
    QStringList result;
    const auto [begin, end] = section(sectionName);
    for (int i = begin; begin >= 0 && i < end; ++i) {
        const qsizetype eq = m_lines[i].indexOf(QLatin1Char('='));
        if (eq > 0)
            result.append(m_lines[i].left(eq).trimmed());
    }
    return result;
}

QByteArray IniFile::bytes() const
{
    QString text;
    for (const QString& line : m_lines)
        text += line + QLatin1String("\r\n");
    return text.toUtf8();
}

bool IniFile::update(const QString& path, const std::function<void(IniFile&)>& change,
                     QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error =
                QCoreApplication::translate("IniFile", "не удалось создать папку %1").arg(folder);
        return false;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    // A program killed while it took the lock leaves a lock file that names no owner; after a
    // second such a file counts as stale. A lock of a running program is never taken over: the
    // system lock QLockFile holds on the file keeps it.
    lock.setStaleLockTime(1000);
    // Waits up to 20 seconds for another program's update, in short pauses: QLockFile's own
    // wait starts at 100 ms and doubles, while an update takes about a millisecond.
    const QDeadlineTimer deadline(20000);
    bool locked = lock.tryLock(0);
    for (int pause = 1;
         !locked && lock.error() == QLockFile::LockFailedError && !deadline.hasExpired();
         pause = std::min(pause * 2, 20)) {
        QThread::msleep(pause);
        locked = lock.tryLock(0);
    }
    if (!locked) {
        if (error)
            *error = lock.error() == QLockFile::LockFailedError
                         ? QCoreApplication::translate("IniFile", "файл занят другой программой")
                         : QCoreApplication::translate("IniFile",
                                                       "не удалось создать файл блокировки %1")
                               .arg(lock.fileName());
        return false;
    }
    IniFile ini = load(path);
    change(ini);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ini.bytes()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
