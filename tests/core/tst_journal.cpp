/*
 * Tests AttemptJournal, the on-disk record of a running test attempt, and how TestingProcess
 * resumes an attempt from it. A journal is the "ZJ1\n" magic followed by framed records: one start
 * record naming the test and its drawn questions, then one answer record per answered step. parse
 * keeps the sound prefix and stops at the first torn, damaged or unfitting record. takeOrphans
 * adopts journals whose writing run is gone. Each test starts with an empty journal folder and a
 * fixed set of testing conditions, using a course fixture opened once for the whole run.
 */
#include "TestSupport.h"
#include "core/base/Random.h"
#include "core/learning/AttemptJournal.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/file.h>

using namespace zarvic::core;

using namespace TestSupport;

namespace {
// Builds a start record with four drawn questions; each triple is question id, section and check,
// as readsBack confirms field by field.
JournalStart sampleStart()
{
    JournalStart start;
    start.testId = 30;
    start.code = QStringLiteral("2.30");
    start.name = QStringLiteral("Кассир «Ёлка» \"№1\"");
    start.started = 1765000000000;
    start.deadline = start.started + 600000;
    start.attempts = 1;
    // Answer records must name the question at their step: step 0 is question 7, step 1 question
    // 2, step 2 question 12, step 3 question 5.
    start.questions = {{7, 301, 11}, {2, 300, 22}, {12, 301, 33}, {5, 300, 44}};
    return start;
}

// Assembles journal bytes the way a writer lays them out, without touching disk, so parse can be
// fed exact or damaged byte sequences.
QByteArray journalBytes(const JournalStart& start, const QList<JournalAnswer>& answers)
{
    QByteArray bytes =
        QByteArrayLiteral("ZJ1\n") + AttemptJournal::frame(AttemptJournal::startPayload(start));
    for (const JournalAnswer& a : answers)
        bytes += AttemptJournal::frame(AttemptJournal::answerPayload(a));
    return bytes;
}

// Flattens answers to "step:question:choice" joined by commas, e.g. {0,7,2},{1,2,1} gives
// "0:7:2,1:2:1", so whole lists compare in one QCOMPARE with a readable failure.
QString answersText(const QList<JournalAnswer>& answers)
{
    QStringList parts;
    for (const JournalAnswer& a : answers)
        parts.append(QStringLiteral("%1:%2:%3").arg(a.step).arg(a.question).arg(a.choice));
    return parts.join(QLatin1Char(','));
}
} // namespace

// Slots share m_global; init runs before each test to clear journals and reset the conditions a
// test may have changed.
class TestJournal : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The course content is opened once in initTestCase and reused, since createTest and resume
    // only read it apart from testingConditions.
    std::unique_ptr<Content> m_global;

private slots:
    void initTestCase()
    {
        // Set before any journal is created, so the journal folder is resolved inside m_dir.
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toLocal8Bit());
        usePrivateTemp(m_dir.path());
        m_global = std::make_unique<Content>();
        m_global->open(packFixture(QStringLiteral("course"), m_dir.path()));
    }

    void init()
    {
        // Removing the whole folder gives each test a clean slate for takeOrphans and the
        // emptiness checks.
        QDir(AttemptJournal::journalFolder()).removeRecursively();
        // Test 30 draws six steps under these conditions, which resumeTheAttempt relies on.
        m_global->testingConditions = TestingConditions{10, 6, 3, true, true};
    }

    void readsBack()
    {
        const JournalStart start = sampleStart();
        const QList<JournalAnswer> answers = {{0, 7, 2}, {2, 12, 6}, {1, 2, 1}};
        const QByteArray bytes = journalBytes(start, answers);
        JournalContents contents;
        // The start record keeps a name with guillemets, quotes and a number sign, and its code,
        // intact.
        QVERIFY(AttemptJournal::parse(bytes, contents));
        // soundLength counts every byte when all records are intact.
        QCOMPARE(contents.soundLength, bytes.size());
        QCOMPARE(contents.start.name, start.name);
        QCOMPARE(contents.start.code, start.code);
        QCOMPARE(contents.start.testId, 30);
        QCOMPARE(contents.start.started, start.started);
        QCOMPARE(contents.start.deadline, start.deadline);
        QCOMPARE(contents.start.attempts, 1);
        QCOMPARE(contents.start.questions.size(), 4);
        QCOMPARE(contents.start.questions[2].question, 12);
        QCOMPARE(contents.start.questions[2].section, 301);
        QCOMPARE(contents.start.questions[2].check, 33u);
        QCOMPARE(answersText(contents.answers), answersText(answers));
    }

    // A run that dies while it writes leaves the last record short or damaged: every cut inside
    // it, and every damaged byte of it, reads back as the records before it.
    void tornLastRecord()
    {
        // The third answer is the record under test; before is the byte length of the journal
        // without it.
        const JournalStart start = sampleStart();
        const QList<JournalAnswer> answers = {{0, 7, 2}, {1, 2, 1}, {3, 5, 4}};
        const QByteArray whole = journalBytes(start, answers);
        const QByteArray before = journalBytes(start, answers.mid(0, 2));
        // Cutting anywhere inside the last record, including at its first byte, still parses and
        // drops only that record.
        for (qsizetype cut = before.size(); cut < whole.size(); ++cut) {
            JournalContents contents;
            QVERIFY2(AttemptJournal::parse(whole.left(cut), contents),
                     qPrintable(QString::number(cut)));
            QCOMPARE(answersText(contents.answers), answersText(answers.mid(0, 2)));
            QCOMPARE(contents.soundLength, before.size());
        }
        for (qsizetype at = before.size(); at < whole.size(); ++at) {
            QByteArray damaged = whole;
            // XOR with 0x20 changes one bit per position, so every byte of the last record is
            // damaged once.
            damaged[at] = char(damaged[at] ^ 0x20);
            JournalContents contents;
            QVERIFY(AttemptJournal::parse(damaged, contents));
            QCOMPARE(answersText(contents.answers), answersText(answers.mid(0, 2)));
        }
        // A start record cut short is no journal at all.
        const qsizetype startEnd = journalBytes(start, {}).size();
        // Cuts up to the end of the start record, magic included, must make parse fail and leave
        // no answers.
        for (qsizetype cut = 0; cut < startEnd; ++cut) {
            JournalContents contents;
            QVERIFY(!AttemptJournal::parse(whole.left(cut), contents));
            QCOMPARE(contents.answers.size(), 0);
        }
    }

    // Sound records whose content does not fit the attempt end the journal as damage does.
    void recordsThatDoNotFit_data()
    {
        // Each payload is framed correctly and so passes any framing check; only its content is
        // wrong for the sample start.
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("step past the questions")
            << QByteArray("{\"step\":4,\"question\":5,\"choice\":1}");
        QTest::newRow("negative step") << QByteArray("{\"step\":-1,\"question\":7,\"choice\":1}");
        QTest::newRow("another question at the step")
            << QByteArray("{\"step\":0,\"question\":2,\"choice\":1}");
        // Valid choices run from 1 to 6: 0 and 7 are refused, while 6 parses in readsBack.
        QTest::newRow("no option") << QByteArray("{\"step\":0,\"question\":7,\"choice\":0}");
        QTest::newRow("option 7") << QByteArray("{\"step\":0,\"question\":7,\"choice\":7}");
        QTest::newRow("fraction") << QByteArray("{\"step\":0.5,\"question\":7,\"choice\":1}");
        QTest::newRow("text") << QByteArray("{\"step\":\"0\",\"question\":7,\"choice\":1}");
        QTest::newRow("not JSON") << QByteArray("step=0");
        QTest::newRow("array") << QByteArray("[0,7,1]");
    }
    // A bad record sits between two good ones; the answer after it must not be read, because the
    // journal ends at the first unfitting record.
    void recordsThatDoNotFit()
    {
        QFETCH(QByteArray, payload);
        const QByteArray good = journalBytes(sampleStart(), {{1, 2, 3}});
        const QByteArray bytes = good + AttemptJournal::frame(payload) +
                                 AttemptJournal::frame(AttemptJournal::answerPayload({2, 12, 1}));
        JournalContents contents;
        QVERIFY(AttemptJournal::parse(bytes, contents));
        QCOMPARE(answersText(contents.answers), QStringLiteral("1:2:3"));
        // soundLength stops before the bad record, the point from which a writer would truncate.
        QCOMPARE(contents.soundLength, good.size());
    }

    void notAJournal_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray start = AttemptJournal::frame(AttemptJournal::startPayload(sampleStart()));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other magic") << QByteArray("ZJ2\n") + start;
        // The explicit length 12 is needed because the bytes contain zeros that would end a plain
        // C string.
        QTest::newRow("length past the limit") << QByteArray("ZJ1\n\xff\xff\xff\x7f\0\0\0\0", 12);
        // A start record lacking the questions list is refused even though its other fields are
        // present.
        QTest::newRow("start without questions list")
            << QByteArray("ZJ1\n") +
                   AttemptJournal::frame("{\"test\":1,\"course\":0,\"code\":\"\",\"name\":\"\","
                                         "\"started\":0,\"deadline\":0,\"attempts\":0}");
        // The first record after the magic must be a start record.
        QTest::newRow("answer first")
            << QByteArray("ZJ1\n") +
                   AttemptJournal::frame(AttemptJournal::answerPayload({0, 7, 1}));
    }
    void notAJournal()
    {
        QFETCH(QByteArray, bytes);
        JournalContents contents;
        QVERIFY(!AttemptJournal::parse(bytes, contents));
    }

    // A journal is taken over only when the run that wrote it is gone; the torn tail goes, and
    // what is appended afterwards reads back after the sound records.
    void orphansOnDisk()
    {
        // Each call reports failures through the error string, which also feeds the failure
        // messages below.
        QString error;
        std::unique_ptr<AttemptJournal> live = AttemptJournal::create(sampleStart(), &error);
        QVERIFY2(live, qPrintable(error));
        QVERIFY(live->append({0, 7, 2}, &error));
        QVERIFY(live->append({1, 2, 5}, &error));
        // Masking with 0x0077 keeps the group and other permission bits; none may be set.
        QCOMPARE(QFileInfo(live->path()).permissions() & 0x0077, QFileDevice::Permissions());
        // A journal whose run is still alive is not offered as an orphan.
        QVERIFY(AttemptJournal::takeOrphans().empty()); // its run holds it

        const QString path = live->path();
        // release lets go of the journal without deleting it, as a run that died would leave it.
        live->release(); // the run dies
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            // Nine bytes of a frame form a torn record that takeOrphans must drop.
            file.write(AttemptJournal::frame(AttemptJournal::answerPayload({3, 5, 1})).left(9));
        }
        // Not journals: removed. Another running program's journal: left alone.
        writeFile(AttemptJournal::journalFolder() + QStringLiteral("attempt-broken.journal"),
                  "ZJ1\nxx");
        // This second journal stays held by its live object, standing in for a journal of another
        // running program.
        std::unique_ptr<AttemptJournal> other = AttemptJournal::create(sampleStart(), &error);
        QVERIFY(other);

        // Only the released journal is adopted; the file that is not a journal is deleted, and the
        // held one is kept.
        std::vector<AttemptJournal::Orphan> orphans = AttemptJournal::takeOrphans();
        QCOMPARE(orphans.size(), size_t(1));
        QCOMPARE(orphans[0].journal->path(), path);
        QCOMPARE(answersText(orphans[0].contents.answers), QStringLiteral("0:7:2,1:2:5"));
        QVERIFY(!QFile::exists(AttemptJournal::journalFolder() +
                               QStringLiteral("attempt-broken.journal")));
        QVERIFY(QFile::exists(other->path()));
        // The returned journal object now holds the file, so it is not offered again.
        QVERIFY(AttemptJournal::takeOrphans().empty()); // this run holds it now

        // The answer is appended after the sound records, since the torn tail was cut off when the
        // journal was taken over.
        QVERIFY(orphans[0].journal->append({3, 5, 1}, &error));
        orphans[0].journal->release();
        // Releasing it and taking it over again reads back all three answers in order.
        orphans = AttemptJournal::takeOrphans();
        QCOMPARE(orphans.size(), size_t(1));
        QCOMPARE(answersText(orphans[0].contents.answers), QStringLiteral("0:7:2,1:2:5,3:5:1"));
        // remove deletes the file; the folder must end empty once both journals are removed.
        orphans[0].journal->remove();
        QVERIFY(!QFile::exists(path));
        other->remove();
        QVERIFY(QDir(AttemptJournal::journalFolder()).isEmpty());
    }

    // The resumed attempt holds the drawn questions in their order, the answers journaled and
    // nothing else, on the journal's clock.
    void resumeTheAttempt()
    {
        // A fixed seed makes createTest draw the same questions on every run.
        Random::seed(7);
        std::unique_ptr<TestingProcess> p = TestingProcess::createTest(*m_global, 30);
        QCOMPARE(p->stepCount(), 6);
        p->start();
        // Set before journalStart so the attempt count travels in the start record.
        p->attempts = 1;
        JournalContents journal;
        journal.start = p->journalStart();
        // Step 3's choice, mask % 3 + 1, lies in 1..3 and may differ from the mask, so the resumed
        // choice is checked against what was journaled.
        journal.answers = {{0, p->stepAt(0)->contentId, p->stepAt(0)->mask},
                           {3, p->stepAt(3)->contentId, p->stepAt(3)->mask % 3 + 1}};
        std::unique_ptr<TestingProcess> r = TestingProcess::resume(*m_global, journal);
        QVERIFY(r);
        QVERIFY(r->isTest);
        QCOMPARE(r->courseName(), p->courseName());
        QCOMPARE(r->status(), psRunning);
        QCOMPARE(r->attempts, 1);
        QCOMPARE(r->stepCount(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(r->stepAt(i)->contentId, p->stepAt(i)->contentId);
            QCOMPARE(r->stepAt(i)->sectionId, p->stepAt(i)->sectionId);
            const bool answered = i == 0 || i == 3;
            QCOMPARE(r->stepAt(i)->status, answered ? ssCompleted : ssReady);
            QCOMPARE(r->stepAt(i)->choice, i == 0   ? p->stepAt(0)->mask
                                           : i == 3 ? p->stepAt(3)->mask % 3 + 1
                                                    : 0);
        }
        // Unanswered steps 1, 2, 4 and 5 stay ready, and the position moves on past the last
        // journaled answer.
        QCOMPARE(r->stepNo(), 5); // on after the last answer
        // started and TTL are compared in days; multiplying by 86400 turns the gap into seconds,
        // so both must match within 2 ms.
        QVERIFY(qAbs(r->started - p->started) * 86400.0 < 0.002);
        QVERIFY(qAbs(r->TTL - p->TTL) * 86400.0 < 0.002);
        // Its time ran out meanwhile: it ends at its deadline with the answers journaled.
        r->stop(psTimedOut, r->TTL);
        // Stopping at TTL gives a duration of exactly 600, the full allowed time.
        QCOMPARE(r->duration, 600);
        QCOMPARE(r->result, 100);
        QCOMPARE(r->maximum, 600);
    }

    // Each row names one change to the journal's start record and a phrase the refusal reason must
    // contain.
    void resumeRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown test") << "test"
                                      << "в содержимом нет этого теста";
        QTest::newRow("question of another section") << "section"
                                                     << "в содержимом нет вопроса";
        QTest::newRow("question changed") << "check"
                                          << "изменился";
        QTest::newRow("test and course") << "both"
                                         << "не указан тест";
    }
    // A fresh attempt is drawn for each row, so one row's change does not carry into another.
    void resumeRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        std::unique_ptr<TestingProcess> p = TestingProcess::createTest(*m_global, 30);
        p->start();
        JournalContents journal;
        journal.start = p->journalStart();
        // Each branch breaks exactly one link between the journal and the content: test id, a
        // question's section, a question's check value (its low bit flipped) or the course id.
        if (change == QLatin1String("test"))
            journal.start.testId = 999;
        else if (change == QLatin1String("section"))
            journal.start.questions[1].section = 999;
        else if (change == QLatin1String("check"))
            journal.start.questions[2].check ^= 1;
        else
            journal.start.courseId = 40;
        QString why;
        // resume returns null and fills why instead of throwing.
        QVERIFY(!TestingProcess::resume(*m_global, journal, &why));
        QVERIFY2(why.contains(reason), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
