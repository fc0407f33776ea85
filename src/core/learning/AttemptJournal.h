#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace zarvic::core {

// The journal of a running test attempt, so that a run that dies (crash, kill, power loss)
// loses no answer. A journal is one file in journalFolder(): the bytes "ZJ1\n", then records,
// each a 32-bit little-endian payload length, the CRC-32 of the payload (little-endian) and the
// payload, a compact JSON object. The first record starts the attempt (JournalStart), every
// further record is one answer (JournalAnswer). Each record is written with one write() and
// made durable (fsync) before the answer counts as given; a record cut short or damaged ends
// the journal there, so a torn last record reads back as the records before it.
//
// While a run writes a journal it holds an exclusive lock (flock) on the file; a journal
// whose lock can be taken belongs to a run that is gone.

// One question of the attempt, in the attempt's order.
struct JournalQuestion
{
    int question = 0;  // the question's id
    int section = 0;   // the theme or test section it was taken from
    quint32 check = 0; // questionCheck() of its text and right option, when journaled
};

struct JournalStart
{
    int testId = 0;      // a catalogue test, or 0
    int courseId = 0;    // the course of a course's final test, or 0
    QString code;        // the test's or course's OID
    QString name;        // the test's or course's name
    qint64 started = 0;  // the attempt's start, milliseconds since 1970 (UTC)
    qint64 deadline = 0; // the attempt's deadline on the same clock
    int attempts = 0;    // attempts finished before this one in the same window
    QList<JournalQuestion> questions;
};

struct JournalAnswer
{
    int step = 0;     // zero-based position in the attempt's order
    int question = 0; // the question's id at that position
    int choice = 0;   // the option chosen, 1..6
};

struct JournalContents
{
    JournalStart start;
    QList<JournalAnswer> answers;
    // The bytes that hold whole, sound records; what follows is torn or damaged.
    qint64 soundLength = 0;
};

// A check of a question as the journal saw it: its text and right option.
quint32 questionCheck(const QString& text, int rightOption);

class AttemptJournal
{
public:
    ~AttemptJournal();
    AttemptJournal(const AttemptJournal&) = delete;
    AttemptJournal& operator=(const AttemptJournal&) = delete;

    // The folder of the journals: "zarvic-journal" in the user's local data folder.
    static QString journalFolder();

    // One record with its length and checksum.
    static QByteArray frame(const QByteArray& payload);
    static QByteArray startPayload(const JournalStart& start);
    static QByteArray answerPayload(const JournalAnswer& answer);
    // Reads a journal's bytes up to the first record that is torn, damaged or does not fit
    // (an answer outside the attempt's questions). False when there is no sound start record;
    // `contents` then holds nothing of use.
    static bool parse(const QByteArray& bytes, JournalContents& contents);

    // A new journal in journalFolder() holding `start`, locked by this run. Returns null with
    // `error` set to the reason when it cannot be written.
    static std::unique_ptr<AttemptJournal> create(const JournalStart& start, QString* error);

    // A journal of a run that is gone, taken over by this run (locked) and cut back to its
    // sound records, with what it holds.
    struct Orphan
    {
        std::unique_ptr<AttemptJournal> journal;
        JournalContents contents;
    };
    // Every journal in journalFolder() that no running program holds. Files that are not
    // journals (no sound start record) are removed; journals of other runs are left alone.
    static std::vector<Orphan> takeOrphans();

    // Replaces the whole journal by a new attempt's start (the next attempt in one window).
    bool restart(const JournalStart& start, QString* error);
    // Appends an answer and makes it durable before returning true.
    bool append(const JournalAnswer& answer, QString* error);
    // Deletes the file and gives up the lock.
    void remove();
    // Gives up the lock and leaves the file as it is (what a run that dies does).
    void release();

    const QString& path() const { return m_path; }

private:
    AttemptJournal(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    bool writeDurably(const QByteArray& bytes, QString* error);

    int m_fd = -1;
    QString m_path;
};

} // namespace zarvic::core
