/*
 * Keeps a journal of one test attempt in its own locked file, so the attempt survives a crash, and
 * reads journals back. create() makes a randomly named file with O_EXCL, locks it with flock and
 * writes the magic bytes and the start record; append() adds one framed answer per call, made
 * durable with fdatasync before it returns. takeOrphans() opens each journal whose lock can be
 * taken without waiting, parses it with parse() and cuts off anything after the last sound record.
 * remove() unlinks while the lock is still held, while the destructor only closes the descriptor
 * and leaves the file for a later run.
 */
#include "core/learning/AttemptJournal.h"

#include "core/base/Random.h"
#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvic::core {

namespace {
// Every journal begins with these four bytes; parse() rejects anything that does not.
const QByteArray kMagic = QByteArrayLiteral("ZJ1\n");
// A record whose length field exceeds this counts as damaged, so a corrupted length never makes
// parse() trust a huge payload.
constexpr qint64 kMaxRecord = 1 << 20; // a start record of thousands of questions fits
// A start record with more questions than this fails parseStart, so the journal has no sound
// start.
constexpr int kMaxQuestions = 10000;

QString tr(const char* text)
{
    return QCoreApplication::translate("AttemptJournal", text);
}

// Reads errno, so it must be called before anything else can change it.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The standard reflected CRC-32: the 256-entry table is built once on first use, and the register
// starts at all ones and is inverted at the end, so empty input gives 0.
quint32 crc32(const char* data, qint64 size)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (qint64 i = 0; i < size; ++i)
        c = table[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Least significant byte first: 0x01020304 is appended as 04 03 02 01.
void putLe32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Reverses putLe32; each byte goes through quint8 so a char above 0x7F is not sign-extended into
// the high bits.
quint32 getLe32(const char* p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}

// An integer member within [low, high], or false.
bool intMember(const QJsonObject& o, const char* name, qint64 low, qint64 high, qint64& value)
{
    // JSON numbers are doubles, so the value is range-checked first and then compared with its
    // truncation: 3.5 fails, and NaN fails every comparison; the cast to qint64 is only reached
    // once the value is in range.
    const QJsonValue v = o.value(QLatin1String(name));
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!(d >= double(low) && d <= double(high)) || d != double(qint64(d)))
        return false;
    value = qint64(d);
    return true;
}

// Fills `start` only after every scalar member has been checked; a bad question entry can still
// return false with `start` half filled, which parse() then discards by resetting the contents.
bool parseStart(const QJsonObject& o, JournalStart& start)
{
    constexpr qint64 kIntMax = 2147483647, kIntMin = -2147483647 - 1;
    // Milliseconds from 1970 to 9999.
    constexpr qint64 kTimeMax = 253402300799999;
    qint64 test = 0, course = 0, started = 0, deadline = 0, attempts = 0;
    if (!intMember(o, "test", kIntMin, kIntMax, test) ||
        !intMember(o, "course", kIntMin, kIntMax, course) ||
        !intMember(o, "started", 0, kTimeMax, started) ||
        !intMember(o, "deadline", 0, kTimeMax, deadline) ||
        !intMember(o, "attempts", 0, kIntMax, attempts))
        return false;
    if (!o.value(QLatin1String("code")).isString() || !o.value(QLatin1String("name")).isString())
        return false;
    const QJsonValue questions = o.value(QLatin1String("questions"));
    if (!questions.isArray() || questions.toArray().size() > kMaxQuestions)
        return false;
    start = JournalStart();
    start.testId = int(test);
    start.courseId = int(course);
    start.code = o.value(QLatin1String("code")).toString();
    start.name = o.value(QLatin1String("name")).toString();
    start.started = started;
    start.deadline = deadline;
    start.attempts = int(attempts);
    for (const QJsonValue& item : questions.toArray()) {
        const QJsonArray q = item.toArray();
        if (!item.isArray() || q.size() != 3)
            return false;
        // The three elements are put under names so intMember can check them: id and section as
        // int, the check as an unsigned 32-bit value.
        QJsonObject fields{
            {QStringLiteral("q"), q[0]}, {QStringLiteral("s"), q[1]}, {QStringLiteral("c"), q[2]}};
        qint64 id = 0, section = 0, check = 0;
        if (!intMember(fields, "q", kIntMin, kIntMax, id) ||
            !intMember(fields, "s", kIntMin, kIntMax, section) ||
            !intMember(fields, "c", 0, 0xFFFFFFFFll, check))
            return false;
        start.questions.append({int(id), int(section), quint32(check)});
    }
    return true;
}

// The step must index a question of the start record, so an attempt with no questions accepts no
// answer (the upper bound becomes -1), and the question id must equal the one at that step.
bool parseAnswer(const QJsonObject& o, const JournalStart& start, JournalAnswer& answer)
{
    qint64 step = 0, question = 0, choice = 0;
    if (!intMember(o, "step", 0, qint64(start.questions.size()) - 1, step) ||
        !intMember(o, "question", -2147483647ll - 1, 2147483647ll, question) ||
        !intMember(o, "choice", 1, 6, choice))
        return false;
    if (start.questions[step].question != question)
        return false;
    answer = {int(step), int(question), int(choice)};
    return true;
}

// Twelve characters from the 36-character table, picked with Random::below, between "attempt-" and
// ".journal", the pattern takeOrphans() lists.
QString newJournalName()
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString name = QStringLiteral("attempt-");
    for (int i = 0; i < 12; ++i)
        name += QLatin1Char(digits[Random::below(36)]);
    return name + QStringLiteral(".journal");
}

// Makes the folder's entry of a new or removed file durable.
void syncFolder(const QString& folder)
{
    // A folder that cannot be opened is skipped without any report.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

quint32 questionCheck(const QString& text, int rightOption)
{
    // The UTF-8 text, a newline and the option in decimal: text 2+2 with option 3 is checked as
    // the five bytes 2, +, 2, newline, 3.
    const QByteArray bytes = text.toUtf8() + '\n' + QByteArray::number(rightOption);
    return crc32(bytes.constData(), bytes.size());
}

AttemptJournal::~AttemptJournal()
{
    // Only closes the descriptor, which drops the lock; the file stays for takeOrphans() of a
    // later run.
    release();
}

QString AttemptJournal::journalFolder()
{
    return localDataFolder() + QStringLiteral("zarvic-journal/");
}

QByteArray AttemptJournal::frame(const QByteArray& payload)
{
    // Eight header bytes, then the payload: a 10-byte payload gives 0A 00 00 00, its CRC-32 in
    // four bytes, and 18 bytes in all.
    QByteArray out;
    out.reserve(payload.size() + 8);
    putLe32(out, quint32(payload.size()));
    putLe32(out, crc32(payload.constData(), payload.size()));
    out.append(payload);
    return out;
}

QByteArray AttemptJournal::startPayload(const JournalStart& start)
{
    QJsonArray questions;
    for (const JournalQuestion& q : start.questions)
        questions.append(QJsonArray{q.question, q.section, qint64(q.check)});
    const QJsonObject o{
        {QStringLiteral("test"), start.testId},       {QStringLiteral("course"), start.courseId},
        {QStringLiteral("code"), start.code},         {QStringLiteral("name"), start.name},
        {QStringLiteral("started"), start.started},   {QStringLiteral("deadline"), start.deadline},
        {QStringLiteral("attempts"), start.attempts}, {QStringLiteral("questions"), questions}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray AttemptJournal::answerPayload(const JournalAnswer& answer)
{
    const QJsonObject o{{QStringLiteral("step"), answer.step},
                        {QStringLiteral("question"), answer.question},
                        {QStringLiteral("choice"), answer.choice}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool AttemptJournal::parse(const QByteArray& bytes, JournalContents& contents)
{
    contents = JournalContents();
    if (!bytes.startsWith(kMagic))
        return false;
    qint64 at = kMagic.size();
    bool started = false;
    // Each pass needs the 8-byte header; a tail shorter than that is left out of soundLength.
    while (bytes.size() - at >= 8) {
        const quint32 length = getLe32(bytes.constData() + at);
        // The length is capped before it is compared with what remains, and a record running past
        // the end stops reading, so a torn last write counts as absent.
        if (length > kMaxRecord || bytes.size() - at - 8 < qint64(length))
            break;
        const char* payload = bytes.constData() + at + 8;
        if (crc32(payload, length) != getLe32(bytes.constData() + at + 4))
            break;
        QJsonParseError error;
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromRawData(payload, qsizetype(length)), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            break;
        // The first sound record must be a valid start; every later one is read as an answer
        // checked against that start.
        if (!started) {
            if (!parseStart(doc.object(), contents.start))
                break;
            started = true;
        } else {
            JournalAnswer answer;
            if (!parseAnswer(doc.object(), contents.start, answer))
                break;
            contents.answers.append(answer);
        }
        at += 8 + qint64(length);
        // Advanced only after a record is fully accepted: the magic plus one start record with a
        // 100-byte payload gives 112.
        contents.soundLength = at;
    }
    // Without a start record nothing of the file is kept, not even soundLength.
    if (!started)
        contents = JournalContents();
    return started;
}

std::unique_ptr<AttemptJournal> AttemptJournal::create(const JournalStart& start, QString* error)
{
    const QString folder = journalFolder();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = tr("не удалось создать папку %1").arg(folder);
        return nullptr;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    int fd = -1;
    QString path;
    // Up to ten random names are tried; O_EXCL fails with EEXIST when a name is taken, and any
    // other error ends the attempts at once.
    for (int tries = 0; fd < 0 && tries < 10; ++tries) {
        path = folder + newJournalName();
        // O_NOFOLLOW refuses a symbolic link in the journal's place, and mode 0600 limits the file
        // to its owner.
        fd = ::open(QFile::encodeName(path).constData(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        if (error)
            *error = tr("не удалось создать файл %1: %2").arg(path, systemReason());
        return nullptr;
    }
    // Locked before anything is in it, so no starting run takes it for an orphan.
    ::flock(fd, LOCK_EX);
    // The object owns the descriptor from here, so every later return closes it.
    std::unique_ptr<AttemptJournal> journal(new AttemptJournal(fd, path));
    // A journal whose start record cannot be written is unlinked rather than left for a later run
    // to find.
    if (!journal->restart(start, error)) {
        journal->remove();
        return nullptr;
    }
    syncFolder(folder);
    return journal;
}

std::vector<AttemptJournal::Orphan> AttemptJournal::takeOrphans()
{
    std::vector<Orphan> orphans;
    const QString folder = journalFolder();
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("attempt-*.journal")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder + name;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // fstat must succeed on a regular file, and LOCK_NB makes the lock attempt return at once
        // instead of waiting for the holder.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // a running program's journal, or not a file
            continue;
        }
        // From here the journal owns the descriptor and the lock, so each continue below closes
        // it.
        std::unique_ptr<AttemptJournal> journal(new AttemptJournal(fd, path));
        QByteArray bytes;
        // Files over 64 MiB (64 records of the maximum size) are not read; the empty bytes fail
        // parse() and the file is removed.
        if (st.st_size <= kMaxRecord * 64) {
            bytes.resize(qsizetype(st.st_size));
            qint64 got = 0;
            while (got < bytes.size()) {
                // pread reads from explicit offsets and stops at the first error or end of file;
                // bytes is then cut to what arrived.
                const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), got);
                if (n <= 0)
                    break;
                got += n;
            }
            bytes.truncate(qsizetype(got));
        }
        Orphan orphan;
        if (!parse(bytes, orphan.contents)) {
            journal->remove();
            continue;
        }
        // Later answers go after the sound records, not after a torn one.
        if (orphan.contents.soundLength < bytes.size()) {
            // If the cut fails the journal is dropped here: its destructor releases the lock and
            // the file is left for a later run.
            if (::ftruncate(fd, orphan.contents.soundLength) != 0)
                continue;
            ::fsync(fd);
        }
        orphan.journal = std::move(journal);
        orphans.push_back(std::move(orphan));
    }
    return orphans;
}

bool AttemptJournal::writeDurably(const QByteArray& bytes, QString* error)
{
    // Partial writes continue from where they stopped; EINTR retries, while an error or a
    // zero-byte write fails with errno's reason.
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error)
                *error = tr("не удалось записать файл %1: %2").arg(m_path, systemReason());
            return false;
        }
        done += n;
    }
    // Only after fdatasync succeeds does the caller see true.
    if (::fdatasync(m_fd) != 0) {
        if (error)
            *error = tr("не удалось записать файл %1: %2").arg(m_path, systemReason());
        return false;
    }
    return true;
}

bool AttemptJournal::restart(const JournalStart& start, QString* error)
{
    // The file is emptied and the offset reset, so the new magic and start record replace the
    // previous attempt entirely; a released journal, having no descriptor, fails here.
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
        if (error)
            *error = tr("не удалось записать файл %1: %2").arg(m_path, systemReason());
        return false;
    }
    return writeDurably(kMagic + frame(startPayload(start)), error);
}

bool AttemptJournal::append(const JournalAnswer& answer, QString* error)
{
    // The seek is needed because takeOrphans() reads with pread and leaves the offset at 0, so
    // appends on a taken-over journal would otherwise overwrite its start.
    if (m_fd < 0 || ::lseek(m_fd, 0, SEEK_END) < 0) {
        if (error)
            *error = tr("не удалось записать файл %1: %2").arg(m_path, systemReason());
        return false;
    }
    return writeDurably(frame(answerPayload(answer)), error);
}

void AttemptJournal::remove()
{
    // A released or removed journal has no descriptor and nothing to delete.
    if (m_fd < 0)
        return;
    // Removed while still locked, so no starting run takes the file in between.
    ::unlink(QFile::encodeName(m_path).constData());
    syncFolder(QFileInfo(m_path).absolutePath());
    release();
}

void AttemptJournal::release()
{
    // Closing the descriptor drops the flock; with m_fd at -1, later restart and append fail and
    // remove does nothing.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace zarvic::core
