#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/base/Random.h"
#include "core/learning/AttemptJournal.h"
#include "core/learning/TestResults.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/testing/TestingForm.h"
#include "gui/widgets/MessageDialogs.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <csignal>

using namespace zarvic::core;
using namespace zarvic::gui;

using namespace GuiTestSupport;

namespace {
// The course fixture as a fresh package whose test draws 8 of its 12 questions in random order
// under a 30-minute limit, with unlimited attempts.
QString recoveryPackage()
{
    const QString source = workDir() + QStringLiteral("/recovery-src");
    QDir(source).removeRecursively();
    QDir().mkpath(source + QStringLiteral("/Image/sub"));
    const QString from = TestSupport::dataDir(QStringLiteral("course"));
    QByteArray index = TestSupport::readFile(from + QStringLiteral("/index.xml"));
    const int today = int(dateTimeToDays(QDateTime::currentDateTime()));
    index.replace("SINCE=46000", "SINCE=" + QByteArray::number(today));
    index.replace("TESTING_TIMELIMIT=\"0\" TESTING_QUESTIONS=\"0\"",
                  "TESTING_TIMELIMIT=\"30\" TESTING_QUESTIONS=\"8\"");
    index.replace("TESTING_RANDOM=\"0\"", "TESTING_RANDOM=\"1\"");
    TestSupport::writeFile(source + QStringLiteral("/index.xml"), index);
    QDirIterator images(from + QStringLiteral("/Image"), QDir::Files, QDirIterator::Subdirectories);
    while (images.hasNext()) {
        const QString file = images.next();
        QFile::copy(file, source + file.mid(from.size()));
    }
    const QString package = workDir() + QStringLiteral("/recovery.zarviccontent");
    QProcess packer;
    packer.start(QStringLiteral(ZARVIC_CONTENT_TOOL), {QStringLiteral("pack"), source, package});
    packer.waitForFinished(60000);
    return packer.exitCode() == 0 ? package : QString();
}

// One run of the real player, driven through its scripted mode.
class Player
{
public:
    explicit Player(const QString& package)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(ZARVIC_PLAYER), {QStringLiteral("--scripted"), package});
    }
    ~Player() { kill(); }
    void send(const QString& line) { m_process.write((line + QLatin1Char('\n')).toUtf8()); }
    // The next output line that starts with one of `prefixes`, other lines kept in `seen`;
    // empty after `ms` milliseconds without one.
    QString waitFor(const QStringList& prefixes, int ms = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                seen.append(line);
                for (const QString& prefix : prefixes)
                    if (line.startsWith(prefix))
                        return line;
            }
            const qint64 left = TestSupport::timeBound(ms) - clock.elapsed();
            if (left <= 0 || m_process.state() == QProcess::NotRunning)
                return QString();
            m_process.waitForReadyRead(int(std::min<qint64>(left, 200)));
        }
    }
    // Lines that are already there, without waiting.
    QStringList drain(int ms)
    {
        QStringList lines;
        QElapsedTimer clock;
        clock.start();
        do {
            m_process.waitForReadyRead(std::max(1, ms - int(clock.elapsed())));
            while (m_process.canReadLine())
                lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        } while (clock.elapsed() < ms);
        seen += lines;
        return lines;
    }
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(10000);
        }
    }
    QStringList seen;

private:
    QProcess m_process;
};

int journalCount()
{
    return int(QDir(AttemptJournal::journalFolder())
                   .entryList({QStringLiteral("attempt-*.journal")}, QDir::Files)
                   .size());
}
} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT
    QString m_package;

private slots:
    void initTestCase()
    {
        m_package = recoveryPackage();
        QVERIFY(!m_package.isEmpty());
    }

    void init()
    {
        QDir(AttemptJournal::journalFolder()).removeRecursively();
        QFile::remove(resultsFileName());
        clearRecords();
    }

    // The player is killed (SIGKILL) mid-test at random moments, run after run: each run
    // resumes the attempt of the one before with the same questions in the same order, every
    // answer acknowledged before the kill, and nothing but what was given.
    void killedMidTestLosesNoAnswer()
    {
        const quint32 seed = qEnvironmentVariableIsSet("ZARVIC_KILL_SEED")
                                 ? qgetenv("ZARVIC_KILL_SEED").toUInt()
                                 : QRandomGenerator::global()->generate();
        qWarning("kill test seed %u (ZARVIC_KILL_SEED repeats a run)", seed);
        QRandomGenerator random(seed);
        QString order;                   // the attempt's questions, as the player drew them
        QMap<int, int> acknowledged;     // step -> choice, acknowledged before a kill
        QPair<int, int> inFlight{-1, 0}; // sent, not acknowledged when the kill came
        bool attemptRunning = false;
        int resumedRuns = 0;
        for (int run = 0; run < 16; ++run) {
            // The attempt never ends by its last answer here: after five answers a new one
            // begins, so each kill finds an attempt running.
            if (acknowledged.size() >= 5) {
                QDir(AttemptJournal::journalFolder()).removeRecursively();
                attemptRunning = false;
            }
            Player player(m_package);
            QVERIFY2(!player.waitFor({QStringLiteral("ready")}).isEmpty(),
                     qPrintable(player.seen.join(QLatin1Char('\n'))));
            QString page;
            if (!attemptRunning) {
                player.send(QStringLiteral("test 30"));
                const QString started = player.waitFor({QStringLiteral("started ")});
                QVERIFY2(!started.isEmpty(), qPrintable(player.seen.join(QLatin1Char('\n'))));
                order = started.section(QLatin1Char(' '), 1, 1);
                acknowledged.clear();
                attemptRunning = true;
            } else {
                const QString resumed = player.waitFor({QStringLiteral("resumed ")});
                QVERIFY2(!resumed.isEmpty(), qPrintable(player.seen.join(QLatin1Char('\n'))));
                ++resumedRuns;
                QCOMPARE(resumed.section(QLatin1Char(' '), 1, 1), order);
                QMap<int, int> answers;
                for (const QString& a : resumed.section(QLatin1Char(' '), 2, 2)
                                            .split(QLatin1Char(','), Qt::SkipEmptyParts))
                    answers.insert(a.section(QLatin1Char(':'), 0, 0).toInt(),
                                   a.section(QLatin1Char(':'), 1, 1).toInt());
                for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it)
                    QVERIFY2(answers.value(it.key()) == it.value(),
                             qPrintable(QStringLiteral("acknowledged %1:%2 lost in %3")
                                            .arg(it.key())
                                            .arg(it.value())
                                            .arg(resumed)));
                for (auto it = answers.cbegin(); it != answers.cend(); ++it)
                    QVERIFY2(acknowledged.value(it.key()) == it.value() ||
                                 (it.key() == inFlight.first && it.value() == inFlight.second),
                             qPrintable(QStringLiteral("%1:%2 was never given: %3")
                                            .arg(it.key())
                                            .arg(it.value())
                                            .arg(resumed)));
                acknowledged = answers; // the in-flight answer, when it made it, counts now
            }
            inFlight = {-1, 0};
            // A few answers, each acknowledged, then one more that the kill cuts at a random
            // moment: while the page is asked, while the journal is written, while the next
            // question loads.
            const int answers = int(random.bounded(3));
            for (int i = 0; i <= answers; ++i) {
                page = player.waitFor({QStringLiteral("page ")});
                QVERIFY2(!page.isEmpty(), qPrintable(player.seen.join(QLatin1Char('\n'))));
                const int step = page.section(QLatin1Char(' '), 1, 1).toInt() - 1;
                const int choice = 1 + int(random.bounded(3));
                player.send(QStringLiteral("key %1").arg(choice));
                player.send(QStringLiteral("key Return"));
                if (i < answers) {
                    const QString ack = player.waitFor({QStringLiteral("answer ")});
                    QCOMPARE(ack.section(QLatin1Char(' '), 1, 1).toInt(), step);
                    QCOMPARE(ack.section(QLatin1Char(' '), 3, 3).toInt(), choice);
                    acknowledged.insert(step, choice);
                } else {
                    inFlight = {step, choice};
                }
            }
            const QStringList late = player.drain(int(random.bounded(400)));
            for (const QString& line : late) {
                if (line.startsWith(QStringLiteral("answer "))) {
                    acknowledged.insert(line.section(QLatin1Char(' '), 1, 1).toInt(),
                                        line.section(QLatin1Char(' '), 3, 3).toInt());
                    inFlight = {-1, 0};
                }
                QVERIFY2(!line.startsWith(QStringLiteral("result ")), qPrintable(line));
            }
            player.kill();
        }
        QVERIFY(resumedRuns >= 8);
    }

    // An attempt whose time ran out while no program ran is graded with the answers journaled
    // and recorded like any timed-out attempt; the learner is told why.
    void timedOutMeanwhile()
    {
        Content content;
        content.open(m_package);
        std::unique_ptr<TestingProcess> p = TestingProcess::createTest(content, 30);
        p->start();
        JournalStart start = p->journalStart();
        start.started -= 40 * 60000; // 40 minutes ago, with 30 allowed
        start.deadline = start.started + 30 * 60000;
        QString error;
        std::unique_ptr<AttemptJournal> journal = AttemptJournal::create(start, &error);
        QVERIFY2(journal, qPrintable(error));
        QVERIFY(journal->append({0, p->stepAt(0)->contentId, p->stepAt(0)->mask}, &error));
        QVERIFY(journal->append({1, p->stepAt(1)->contentId, p->stepAt(1)->mask}, &error));
        journal->release();

        Player player(m_package);
        const QString message = player.waitFor({QStringLiteral("message ")});
        QVERIFY2(message.contains(QStringLiteral("Отведенное время истекло")) &&
                     message.contains(QStringLiteral("(2 из 8)")),
                 qPrintable(player.seen.join(QLatin1Char('\n'))));
        const QString result = player.waitFor({QStringLiteral("result ")});
        QCOMPARE(result, QStringLiteral("result 25.00 %1").arg(int(psTimedOut)));
        player.drain(300);
        player.kill();
        const TestResult recorded = loadTestResult(30, 0);
        QCOMPARE(recorded.count, 1);
        QCOMPARE(recorded.best, 25.0f);
        QCOMPARE(journalCount(), 0);
    }

    // Declining the offer drops the attempt as closing the window would; a journal of a test
    // the content does not hold stays for its own package.
    void declinedOrForeign()
    {
        Content content;
        content.open(m_package);
        g_content = &content;
        std::unique_ptr<TestingProcess> p = TestingProcess::createTest(content, 30);
        p->start();
        QString error;
        std::unique_ptr<AttemptJournal> mine = AttemptJournal::create(p->journalStart(), &error);
        QVERIFY(mine);
        QVERIFY(mine->append({0, p->stepAt(0)->contentId, 1}, &error));
        mine->release();
        JournalStart foreign = p->journalStart();
        foreign.testId = 31;
        std::unique_ptr<AttemptJournal> other = AttemptJournal::create(foreign, &error);
        QVERIFY(other);
        const QString otherPath = other->path();
        other->release();

        queueAnswer(mrNo);
        recoverInterruptedAttempts();
        g_content = nullptr;
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY2(shownMessages().first().startsWith(
                     QStringLiteral("Прерванное тестирование|Тестирование «Кассир»")),
                 qPrintable(shownMessages().first()));
        QVERIFY(shownMessages().first().contains(QStringLiteral("Дано ответов: 1 из 8")));
        QCOMPARE(journalCount(), 1);
        QVERIFY(QFile::exists(otherPath));
        QCOMPARE(loadTestResult(30, 0).count, 0);
    }
};

ZARVIC_GUI_TEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
