#include "core/text/IniFile.h"

#include "core/text/AnsiCodec.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvic::core {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("IniFile", text);
}

// Names compare with letter case ignored, unit by unit (simple case folding of each UTF-16
// unit); nearly all are ASCII, which is lowered without a table.
char16_t foldUnit(char16_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

QString fold(QStringView name)
{
    QString folded(name.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    for (const QChar c : name)
        *out++ = foldUnit(c.unicode());
    return folded;
}

size_t hashName(QStringView name)
{
    // FNV-1a over the folded units.
    size_t hash = 1469598103934665603ull;
    for (const QChar c : name)
        hash = (hash ^ foldUnit(c.unicode())) * 1099511628211ull;
    return hash;
}

// The name of a "name=value" line (trimmed), or a null view for a line without one.
QStringView nameOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq > 0 ? QStringView(line).left(eq).trimmed() : QStringView();
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What stands at `path` itself (a link is not followed). Missing is not an obstacle.
enum class Kind
{
    Missing,
    Regular,
    Link,
    Folder,
    Special,
    Unknown
};

Kind kindAt(const QString& path, int* error)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        *error = errno;
        return errno == ENOENT ? Kind::Missing : Kind::Unknown;
    }
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Special;
}

// Why the history file at `path` must not be replaced, or an empty text when it may be.
QString obstacleToReplace(const QString& path)
{
    int error = 0;
    switch (kindAt(path, &error)) {
    case Kind::Missing:
        return QString();
    case Kind::Link:
        return tr("файл является символической ссылкой, запись через ссылку не выполняется");
    case Kind::Folder:
        return tr("на месте файла находится папка");
    case Kind::Special:
        return tr("на месте файла находится специальный файл (канал, сокет или устройство)");
    case Kind::Unknown:
        return systemReason(error);
    case Kind::Regular:
        break;
    }
    // A file the user has made read-only stays as it is.
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0 && errno == EACCES)
        return tr("нет права на запись в файл");
    return QString();
}

// Why no lock file can be made at `lockPath` in `folder`, or an empty text. These obstacles do
// not go away by waiting, so they are told at once instead of after the wait for a lock.
QString obstacleToLock(const QString& lockPath, const QString& folder)
{
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        if (errno == EACCES)
            return tr("нет права на запись в папку %1").arg(folder);
        if (errno == EROFS)
            return tr("папка %1 находится на диске, доступном только для чтения").arg(folder);
    }
    int error = 0;
    switch (kindAt(lockPath, &error)) {
    case Kind::Missing:
    case Kind::Regular: // a lock file of another program, or a stale one: QLockFile decides
        return QString();
    case Kind::Link:
        return tr("на его месте находится символическая ссылка");
    case Kind::Folder:
        return tr("на его месте находится папка");
    case Kind::Special:
        return tr("на его месте находится специальный файл (канал, сокет или устройство)");
    case Kind::Unknown:
        return systemReason(error);
    }
    return QString();
}

// Writes `bytes` to a new file beside `path` and renames it over `path`. The rename replaces
// whatever name stands at `path` and never follows it; the permissions of an existing file stay.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    const QFileInfo existing(path);
    if (existing.isFile())
        file.setPermissions(existing.permissions());
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        *error = file.errorString();
        return false;
    }
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0) {
        *error = systemReason(errno);
        return false;
    }
    file.setAutoRemove(false);
    return true;
}
} // namespace

QString IniFile::decode(const QByteArray& bytes)
{
    using Converter = QStringConverter;
    const Converter::Flags flags = Converter::Flag::Stateless | Converter::Flag::ConvertInitialBom;
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes[0] == '\xFF' ? Converter::Utf16LE : Converter::Utf16BE, flags);
        text = decoder.decode(bytes);
    } else {
        QStringDecoder decoder(Converter::Utf8, flags);
        text = decoder.decode(bytes);
        if (decoder.hasError()) {
            qsizetype marks = 0;
            while (bytes.mid(marks, 3) == "\xEF\xBB\xBF")
                marks += 3;
            text = AnsiCodec::toUnicode(bytes.mid(marks));
        }
    }
    // Every byte-order mark at the start goes: one left over would hide the first section
    // now and, when the file is written back and its first mark dropped on reading, show it
    // later, with the values set meanwhile in a second section of the same name.
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == QChar(0xFEFF))
        ++marks;
    text.remove(0, marks);
    return text;
}

IniFile::IniFile(const QByteArray& bytes)
{
    const QString text = decode(bytes);
    m_blocks.emplace_back();
    const qsizetype size = text.size();
    const QChar* chars = text.constData();
    for (qsizetype pos = 0; pos < size;) {
        qsizetype end = pos;
        while (end < size && chars[end] != QLatin1Char('\r') && chars[end] != QLatin1Char('\n'))
            ++end;
        QString line = text.mid(pos, end - pos);
        const QStringView trimmed = QStringView(line).trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // Slots hold the index + 1, so that 0 tells a name seen for the first time.
            qsizetype& slot = m_sections[fold(trimmed.mid(1, trimmed.size() - 2).trimmed())];
            if (slot == 0)
                slot = qsizetype(m_blocks.size()) + 1;
            m_blocks.push_back(Block{std::move(line), {}, {}});
        } else {
            Block& block = m_blocks.back();
            block.lines.append(std::move(line));
            block.names.add(block.lines, block.lines.size() - 1);
        }
        if (end + 1 < size && chars[end] == QLatin1Char('\r') &&
            chars[end + 1] == QLatin1Char('\n'))
            ++end;
        pos = end + 1;
    }
}

IniFile IniFile::load(const QString& path)
{
    IniFile ini;
    read(path, ini);
    return ini;
}

bool IniFile::read(const QString& path, IniFile& ini, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        if (errno == ENOENT) {
            ini = IniFile();
            return true;
        }
        if (error)
            *error = systemReason(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = S_ISDIR(st.st_mode)
                         ? tr("на месте файла находится папка")
                         : tr("на месте файла находится специальный файл (канал, сокет или "
                              "устройство)");
        return false;
    }
    // Not blocking: should a pipe take the file's place meanwhile, opening it does not wait.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = errno == EACCES ? tr("нет права на чтение файла") : systemReason(errno);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    ini = IniFile(bytes);
    return true;
}

bool IniFile::sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && foldUnit(a[i].unicode()) != foldUnit(b[i].unicode()))
            return false;
    }
    return true;
}

qsizetype IniFile::NameIndex::slotOf(const QStringList& lines, QStringView name, size_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = (hash * 0x9E3779B97F4A7C15ull) >> 20 & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.line < 0 || (slot.hash == hash && sameName(nameOf(lines[slot.line]), name)))
            return qsizetype(i);
    }
}

qsizetype IniFile::NameIndex::find(const QStringList& lines, QStringView name) const
{
    if (m_slots.empty())
        return -1;
    return m_slots[size_t(slotOf(lines, name, hashName(name)))].line;
}

void IniFile::NameIndex::add(const QStringList& lines, qsizetype line)
{
    const QStringView name = nameOf(lines[line]);
    if (name.isNull())
        return;
    // At most half full, so a search always ends at an empty slot and stays short.
    if (2 * (m_used + 1) > qsizetype(m_slots.size())) {
        std::vector<Slot> old(std::max<size_t>(16, 2 * m_slots.size()));
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (slot.line >= 0)
                m_slots[size_t(slotOf(lines, nameOf(lines[slot.line]), slot.hash))] = slot;
        }
    }
    const size_t hash = hashName(name);
    Slot& slot = m_slots[size_t(slotOf(lines, name, hash))];
    if (slot.line < 0) {
        slot = Slot{hash, line};
        ++m_used;
    }
}

const IniFile::Block* IniFile::block(const QString& section) const
{
    const auto it = m_sections.constFind(fold(section));
    return it == m_sections.cend() ? nullptr : &m_blocks[size_t(*it - 1)];
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    const Block* b = block(section);
    return b && b->names.find(b->lines, QStringView(key).trimmed()) >= 0;
}

QString IniFile::value(const QString& section, const QString& key) const
{
    const Block* b = block(section);
    const qsizetype i = b ? b->names.find(b->lines, QStringView(key).trimmed()) : -1;
    if (i < 0)
        return QString();
    const QString& line = b->lines[i];
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString line = key + QLatin1Char('=') + clean;
    if (m_blocks.empty())
        m_blocks.emplace_back();
    const auto it = m_sections.constFind(fold(section));
    if (it == m_sections.cend()) {
        Block added{QLatin1Char('[') + section + QLatin1Char(']'), {std::move(line)}, {}};
        added.names.add(added.lines, 0);
        m_sections.insert(fold(section), qsizetype(m_blocks.size()) + 1);
        m_blocks.push_back(std::move(added));
        return;
    }
    Block& b = m_blocks[size_t(*it - 1)];
    const qsizetype i = b.names.find(b.lines, QStringView(key).trimmed());
    if (i >= 0) {
        // The same name, so the index stays as it is.
        b.lines[i] = std::move(line);
        return;
    }
    // Before the blank lines that end the section; they hold no names, so no index moves.
    qsizetype end = b.lines.size();
    while (end > 0 && b.lines[end - 1].trimmed().isEmpty())
        --end;
    b.lines.insert(end, std::move(line));
    b.names.add(b.lines, end);
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList result;
    const Block* b = block(section);
    if (!b)
        return result;
    result.reserve(b->lines.size());
    for (const QString& line : b->lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            result.append(line.left(eq).trimmed());
    }
    return result;
}

void IniFile::forEachValue(
    const QString& section,
    const std::function<void(QStringView name, QStringView value)>& visit) const
{
    const Block* b = block(section);
    if (!b)
        return;
    for (const QString& line : b->lines) {
        const QStringView name = nameOf(line);
        if (!name.isNull())
            visit(name, QStringView(line).mid(line.indexOf(QLatin1Char('=')) + 1).trimmed());
    }
}

QByteArray IniFile::bytes() const
{
    qsizetype size = 0;
    for (const Block& block : m_blocks) {
        size += block.header.size() + 2;
        for (const QString& line : block.lines)
            size += line.size() + 2;
    }
    QString text;
    text.reserve(size);
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        if (i > 0)
            text.append(m_blocks[i].header).append(QLatin1String("\r\n"));
        for (const QString& line : m_blocks[i].lines)
            text.append(line).append(QLatin1String("\r\n"));
    }
    return text.toUtf8();
}

bool IniFile::update(const QString& path, const std::function<void(IniFile&)>& change,
                     QString* error, const std::function<bool(QString* error)>& alongside)
{
    QString reason;
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(tr("не удалось создать папку %1").arg(folder));
    const QString lockPath = path + QStringLiteral(".lock");
    reason = obstacleToLock(lockPath, folder);
    if (!reason.isEmpty())
        return fail(tr("не удалось создать файл блокировки %1: %2").arg(lockPath, reason));

    QLockFile lock(lockPath);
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
    if (!locked)
        return fail(lock.error() == QLockFile::LockFailedError
                        ? tr("файл занят другой программой")
                        : tr("не удалось создать файл блокировки %1").arg(lock.fileName()));

    reason = obstacleToReplace(path);
    if (!reason.isEmpty())
        return fail(reason);
    IniFile ini;
    if (!read(path, ini, &reason))
        return fail(
            tr("файл есть, но не читается (%1), поэтому он не перезаписывается").arg(reason));
    if (alongside && !alongside(&reason))
        return fail(reason);
    change(ini);
    if (!replaceFile(path, ini.bytes(), &reason))
        return fail(reason);
    return true;
}

} // namespace zarvic::core
