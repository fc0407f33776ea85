/*
 * Tests the history of test results. saveTestResult adds one attempt for a test and course pair to
 * an INI file at resultsFileName under XDG_DATA_HOME, keeping a count, the best rate stored as
 * rate × 1000 and a date; loadTestResult and loadAllTestResults read it back. Besides round trips,
 * the tests cover hand-edited files and their encodings, saves from concurrent child processes, a
 * child killed while saving, and paths where a save must refuse with a ZarvicError message: links,
 * pipes, folders and missing permissions. The same binary also serves as the child: main checks
 * ZARVIC_RESULTS_CHILD before running the test object. Rows that need an ordinary user are run
 * again through setpriv when the tests run as root.
 */
#include "core/learning/TestResults.h"
#include "core/text/AnsiCodec.h"
#include "core/text/IniFile.h"
#include "core/text/TextUtils.h"

#include "TestSupport.h"
#include "core/base/ZarvicError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using namespace zarvic::core;

namespace {
// Returns the bytes of the file, or an empty array when it cannot be opened.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What stands at `path`, to tell whether anything there changed: the kind, the mode and the
// bytes of a file, the target of a link and what stands there.
QString snapshot(const QString& path)
{
    struct stat st;
    // lstat describes a link itself rather than its target, so a link shows as a link.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    // The mode in octal holds both the type bits and the permissions, so a chmod shows up in the
    // snapshot.
    const QString mode = QString::number(st.st_mode, 8);
    if (S_ISLNK(st.st_mode)) {
        const QString target = QFileInfo(path).symLinkTarget();
        // A link records its target and, through a recursive snapshot, what stands at that target,
        // so a write through the link would show.
        return QStringLiteral("link %1 to %2: %3").arg(mode, target, snapshot(target));
    }
    if (S_ISREG(st.st_mode)) {
        // Read as root may, or through the mode bits when they forbid it.
        const bool unreadable = !(st.st_mode & S_IRUSR);
        // Owner read is added only for the read, and the exact mode is put back, so taking the
        // snapshot does not change what it compares.
        if (unreadable)
            ::chmod(QFile::encodeName(path).constData(), st.st_mode | S_IRUSR);
        const QByteArray bytes = readAll(path);
        if (unreadable)
            ::chmod(QFile::encodeName(path).constData(), st.st_mode);
        return QStringLiteral("file %1: %2").arg(mode, QString::fromLatin1(bytes.toHex()));
    }
    // Folders, pipes and other kinds are told apart by mode alone.
    return QStringLiteral("other %1").arg(mode);
}

// Returns the ZarvicError message of a save at rate 70, or an empty string when the save goes
// through.
QString saveError(int testId)
{
    try {
        saveTestResult(testId, 0, 70.0f);
    } catch (const ZarvicError& e) {
        return e.message();
    }
    return QString();
}
} // namespace

class TestResults : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // XDG_DATA_HOME points into the temporary home, and the check confirms that
        // resultsFileName follows it, so the history is written there.
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
        QVERIFY(resultsFileName().startsWith(m_home.path()));
    }

    // Each test starts with no history file.
    void init() { QFile::remove(resultsFileName()); }

    void historyOfOneTest()
    {
        const QString today = shortDate(QDate::currentDate());
        QCOMPARE(loadTestResult(17, 0).count, 0);
        // The best is stored as rate × 1000 with no decimal point, so 40% is written 40000.
        saveTestResult(17, 0, 40.0f);
        // read back by an INI reader that is not ours.
        {
            // QSettings reads the file as ordinary INI with a RESULTS section.
            QSettings ini(resultsFileName(), QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("RESULTS/T17C0-COUNT")).toString(),
                     QStringLiteral("1"));
            QCOMPARE(ini.value(QStringLiteral("RESULTS/T17C0-BEST")).toString(),
                     QStringLiteral("40000"));
            QCOMPARE(ini.value(QStringLiteral("RESULTS/T17C0-DATE")).toString(), today);
        }
        // A lower rate raises the count to 2 but leaves the best at 40.
        saveTestResult(17, 0, 30.0f);
        TestResult r = loadTestResult(17, 0);
        QCOMPARE(r.count, 2);
        QCOMPARE(r.best, 40.0f);
        saveTestResult(17, 0, 40.0f); // equal to the best: not replaced
        // 55.5 beats 40 and becomes the best; four attempts are counted.
        saveTestResult(17, 0, 55.5f);
        r = loadTestResult(17, 0);
        QCOMPARE(r.count, 4);
        QCOMPARE(r.best, 55.5f);
        QCOMPARE(r.date, today);
    }

    void keysDoNotMix()
    {
        saveTestResult(0, 1066, 0.0f); // a first attempt at 0% still records the best and the day
        // Test 0 of course 1066 and test 1066 of course 0 give the keys T0C1066 and T1066C0, so
        // they do not share an entry; 0.5% is written 500.
        saveTestResult(1066, 0, 0.5f);
        QCOMPARE(loadTestResult(0, 1066).count, 1);
        QCOMPARE(loadTestResult(0, 1066).best, 0.0f);
        QVERIFY(!loadTestResult(0, 1066).date.isEmpty());
        QSettings ini(resultsFileName(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("RESULTS/T1066C0-BEST")).toString(),
                 QStringLiteral("500"));
        // The listing has one entry per pair: two.
        QCOMPARE(loadAllTestResults().size(), 2);
    }

    void otherContentOfTheFileStays()
    {
        QFile file(resultsFileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A hand-made file with sections before and after RESULTS, a count that is not a number
        // and a name in small letters.
        file.write("[OTHER]\r\nkeep=1\r\n[RESULTS]\r\nT5C0-COUNT=x\r\nt5c0-best=12000\r\n\r\n[LAST]"
                   "\r\nz=2\r\n");
        file.close();
        saveTestResult(5, 0, 10.0f);
        const TestResult r = loadTestResult(5, 0);
        QCOMPARE(r.count, 1); // "x" reads as 0, so this attempt is the first and sets the best
        QCOMPARE(r.best, 10.0f);
        QSettings ini(resultsFileName(), QSettings::IniFormat);
        // The other sections survive the rewrite.
        QCOMPARE(ini.value(QStringLiteral("OTHER/keep")).toString(), QStringLiteral("1"));
        QCOMPARE(ini.value(QStringLiteral("LAST/z")).toString(), QStringLiteral("2"));
    }

    void fileFormsFoundOnDisk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Repeated byte-order marks, CR-only line ends, and a second RESULTS section whose count
        // of 9 is ignored.
        QTest::newRow("three byte-order marks")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[RESULTS]\nT5C0-COUNT=2\n");
        QTest::newRow("CR line ends") << QByteArray("[RESULTS]\rT5C0-COUNT=2\rT5C0-BEST=1000\r");
        QTest::newRow("the section twice: the first counts")
            << QByteArray("[RESULTS]\r\nT5C0-COUNT=2\r\n[RESULTS]\r\nT5C0-COUNT=9\r\n");
    }
    void fileFormsFoundOnDisk()
    {
        // A file written by another program or edited by hand: the attempt saved is the one
        // read back, then and after the file is read afresh.
        QFETCH(QByteArray, bytes);
        QFile file(resultsFileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Each form reads as count 2. Two saves take it to 3 and 4, and the best stays at the
        // higher 50.
        QCOMPARE(loadTestResult(5, 0).count, 2);
        saveTestResult(5, 0, 50.0f);
        QCOMPARE(loadTestResult(5, 0).count, 3);
        saveTestResult(5, 0, 10.0f);
        QCOMPARE(loadTestResult(5, 0).count, 4);
        QCOMPARE(loadTestResult(5, 0).best, 50.0f);
    }

    void concurrentSavesLoseNoCount_data()
    {
        QTest::addColumn<int>("processes");
        QTest::addColumn<int>("attempts");
        QTest::newRow("2 processes x 1,000 attempts") << 2 << 1000;
        QTest::newRow("4 processes x 250 attempts") << 4 << 250;
    }
    void concurrentSavesLoseNoCount()
    {
        // Each child records every attempt under the shared key, and every tenth also under a
        // key of its own that nobody else writes.
        QFETCH(int, processes);
        QFETCH(int, attempts);
        QList<QProcess*> children;
        // Each child is this binary, run with ZARVIC_RESULTS_CHILD holding its attempt count and
        // ZARVIC_RESULTS_OWN its own test id from 100 up. main then runs the saving loop instead
        // of the tests.
        for (int i = 0; i < processes; ++i) {
            auto* child = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZARVIC_RESULTS_CHILD"), QString::number(attempts));
            env.insert(QStringLiteral("ZARVIC_RESULTS_OWN"), QString::number(100 + i));
            child->setProcessEnvironment(env);
            child->start(QCoreApplication::applicationFilePath(), {});
            children.append(child);
        }
        for (QProcess* child : children) {
            // Up to 300 seconds for each child; a crash or a non-zero exit fails the test.
            QVERIFY(child->waitForFinished(300000));
            QCOMPARE(child->exitStatus(), QProcess::NormalExit);
            QCOMPARE(child->exitCode(), 0);
        }
        // A count equal to processes × attempts means no save was lost between processes: 2 × 1000
        // = 2000 and 4 × 250 = 1000.
        QCOMPARE(loadTestResult(99, 0).count, processes * attempts);
        // Children save the rates i % 100, so with at least 100 attempts each, 99 is reached.
        QCOMPARE(loadTestResult(99, 0).best, 99.0f);
        // Saves at i = 0, 10, 20 and so on number (attempts + 9) / 10: 100 for 1000 attempts and
        // 25 for 250.
        for (int i = 0; i < processes; ++i)
            QCOMPARE(loadTestResult(100 + i, 0).count, (attempts + 9) / 10);
    }

    void killedDuringSaveLeavesAWholeFile()
    {
        // A child saves without pause and is killed (SIGKILL) at a random moment; the file must
        // then hold a whole history, old or new, and the next save must go on from it.
        const quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch());
        // The seed is printed so that a failing run can be repeated with the same pauses.
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        int recorded = 0;
        for (int round = 0; round < 25; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZARVIC_RESULTS_CHILD"), QStringLiteral("forever"));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            // Waits until the child has saved past recorded, so the kill lands while it is saving
            // and not before its first save.
            QTRY_VERIFY_WITH_TIMEOUT(loadTestResult(98, 0).count > recorded, 20000); // it is saving
            // A random pause of 0.2 to 30 ms spreads the kill over the steps of a save.
            QThread::usleep(random.bounded(200u, 30000u));
            // On Unix QProcess::kill sends SIGKILL, so the child exits at once and reports a crash
            // exit.
            child.kill();
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            const QByteArray bytes = readAll(resultsFileName());
            // A whole file starts with the section line, ends in CR LF, and holds exactly the
            // three keys of test 98.
            QVERIFY2(bytes.startsWith("[RESULTS]\r\n") && bytes.endsWith("\r\n"),
                     bytes.constData());
            QSettings ini(resultsFileName(), QSettings::IniFormat);
            QCOMPARE(ini.status(), QSettings::NoError);
            QCOMPARE(ini.childGroups(), QStringList{QStringLiteral("RESULTS")});
            QCOMPARE(ini.allKeys().size(), 3);
            bool ok = false;
            // For example, a count of 7 means the child last saved rate 6, so the best must read
            // 6000.
            const int count =
                ini.value(QStringLiteral("RESULTS/T98C0-COUNT")).toString().toInt(&ok);
            QVERIFY(ok);
            // The count never falls below what was recorded before this round.
            QVERIFY(count >= recorded);
            // The child saves rates 0, 1, 2, ... so the best is the rate of the last attempt.
            QCOMPARE(ini.value(QStringLiteral("RESULTS/T98C0-BEST")).toString(),
                     QString::number((count - 1) * 1000));
            QCOMPARE(ini.value(QStringLiteral("RESULTS/T98C0-DATE")).toString(),
                     shortDate(QDate::currentDate()));

            // A lock or a half-written copy left by the killed process does not stop the next save.
            saveTestResult(98, 0, float(count));
            QCOMPARE(loadTestResult(98, 0).count, count + 1);
            // Saving rate count keeps the sequence for the next child, which starts at count + 1.
            // The next round then waits for more than count + 1.
            recorded = count + 1;
        }
        qInfo("%d attempts recorded over 25 kills", recorded);
    }

    void unwritableHistoryGivesTheErrorAndRecovers_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason");
        // tests run as root, for whom permissions do not stop a write: a path taken by a file
        // and a folder of the kernel stand in for a missing and a read-only folder.
        QTest::newRow("data folder cannot be made")
            << QStringLiteral("file") << QStringLiteral("не удалось создать папку ");
        QTest::newRow("read-only data folder")
            << QStringLiteral("/proc/self")
            << QStringLiteral("не удалось создать файл блокировки ");
    }
    void unwritableHistoryGivesTheErrorAndRecovers()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        // A history saved while the folder is writable, kept to check later that the refused save
        // left it alone.
        saveTestResult(55, 0, 60.0f);
        const QByteArray kept = readAll(resultsFileName());

        const QString dataHome = m_home.path() + QStringLiteral("/blocked");
        // A plain file stands where the data folder should be, so no folder can be made under it.
        if (obstacle == QLatin1String("file"))
            QVERIFY(QFile(dataHome).open(QIODevice::WriteOnly));
        qputenv("XDG_DATA_HOME",
                QFile::encodeName(obstacle == QLatin1String("file") ? dataHome : obstacle));
        // The target is taken under the blocked home, since the message names that path.
        const QString target = resultsFileName();
        QString message;
        try {
            saveTestResult(55, 0, 70.0f);
        } catch (const ZarvicError& e) {
            message = e.message();
        }
        // Only the start of the message is fixed; whatever follows the reason is not checked.
        QVERIFY2(message.startsWith(
                     QStringLiteral("Не удалось сохранить результат тестирования в файле %1: %2")
                         .arg(target, reason)),
                 qPrintable(message));
        QCOMPARE(loadTestResult(55, 0).count, 0); // nothing to read there either

        // Writable again: the next attempt is recorded on top of the history as it was.
        QFile::remove(dataHome);
        // Back in the first home, the file saved at the start is byte for byte as it was.
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
        QCOMPARE(readAll(resultsFileName()), kept);
        saveTestResult(55, 0, 70.0f);
        // The count goes from 1 to 2 on top of that file, and 70 beats 60.
        QCOMPARE(loadTestResult(55, 0).count, 2);
        QCOMPARE(loadTestResult(55, 0).best, 70.0f);
    }

    void historyThatMustNotBeReplaced_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("ordinaryUser");
        const QString link = QStringLiteral(
            "файл является символической ссылкой, запись через ссылку не выполняется");
        const QString special = QStringLiteral("специальный файл (канал, сокет или устройство)");
        QTest::newRow("link to a history elsewhere") << "link" << link << false;
        QTest::newRow("dangling link") << "dangling link" << link << false;
        QTest::newRow("folder") << "folder"
                                << "на месте файла находится папка" << false;
        QTest::newRow("pipe") << "pipe"
                              << "на месте файла находится " + special << false;
        // Rows marked ordinaryUser depend on permission bits, which root does not obey, so under
        // root they run again as another user.
        QTest::newRow("unreadable file (mode 0200)")
            << "mode 0200"
            << "файл есть, но не читается (нет права на чтение файла), поэтому он не "
               "перезаписывается"
            << true;
        QTest::newRow("read-only file (mode 0400)") << "mode 0400"
                                                    << "нет права на запись в файл" << true;
        // The %1 and %2 in these reasons are filled in with the history path and its folder before
        // comparing.
        QTest::newRow("lock path is a folder")
            << "lock folder"
            << "не удалось создать файл блокировки %1.lock: на его месте находится папка" << false;
        QTest::newRow("lock path is a pipe")
            << "lock pipe"
            << "не удалось создать файл блокировки %1.lock: на его месте находится " + special
            << false;
        QTest::newRow("lock path is a dangling link")
            << "lock link"
            << "не удалось создать файл блокировки %1.lock: на его месте находится символическая "
               "ссылка"
            << false;
        QTest::newRow("folder without write permission (mode 0500)")
            << "folder 0500"
            << "не удалось создать файл блокировки %1.lock: нет права на запись в папку %2" << true;
    }
    void historyThatMustNotBeReplaced()
    {
        // A save that cannot be done safely is refused at once with the reason, and leaves
        // whatever stands at the history's path, and behind a link, as it was.
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        QFETCH(bool, ordinaryUser);
        // As root, this row runs again in a child process as an ordinary user, and this run ends
        // there.
        if (ordinaryUser && ::geteuid() == 0) {
            runAsOrdinaryUser();
            return;
        }
        // Each row gets a folder named after its data tag, so what one row leaves does not meet
        // the next.
        const QString home = m_home.path() + QStringLiteral("/") + QTest::currentDataTag();
        QVERIFY(QDir().mkpath(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
        const QString path = resultsFileName();
        // A history of test 5 that must stay as it is: count 3, best 40.
        const QByteArray kept("[RESULTS]\r\nT5C0-COUNT=3\r\nT5C0-BEST=40000\r\n");
        const QString elsewhere = home + QStringLiteral("/elsewhere.dat");
        const QByteArray native = QFile::encodeName(path);
        // Puts the row's obstacle at the history path or at its .lock path. The links point at
        // elsewhere.dat, which only the link row creates.
        if (obstacle == QLatin1String("link")) {
            TestSupport::writeFile(elsewhere, kept);
            QVERIFY(QFile::link(elsewhere, path));
        } else if (obstacle == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(elsewhere, path));
        } else if (obstacle == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        } else if (obstacle == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (obstacle.startsWith(QLatin1String("mode "))) {
            TestSupport::writeFile(path, kept);
            // The mode is parsed from the tag in octal: 0200 is write-only and 0400 read-only.
            QCOMPARE(::chmod(native.constData(), obstacle.mid(5).toUInt(nullptr, 8)), 0);
        } else if (obstacle == QLatin1String("lock folder")) {
            TestSupport::writeFile(path, kept);
            QVERIFY(QDir().mkpath(path + QStringLiteral(".lock")));
        } else if (obstacle == QLatin1String("lock pipe")) {
            TestSupport::writeFile(path, kept);
            QCOMPARE(::mkfifo(QFile::encodeName(path + QStringLiteral(".lock")).constData(), 0600),
                     0);
        } else if (obstacle == QLatin1String("lock link")) {
            TestSupport::writeFile(path, kept);
            QVERIFY(QFile::link(elsewhere, path + QStringLiteral(".lock")));
        } else if (obstacle == QLatin1String("folder 0500")) {
            TestSupport::writeFile(path, kept);
            // A home at 0500 keeps the history readable but lets no lock file be made beside it.
            QCOMPARE(::chmod(QFile::encodeName(home).constData(), 0500), 0);
        }
        // Snapshots of the history, the lock path and the link target are taken before the save
        // and compared after it.
        const QString before = snapshot(path);
        const QString lockBefore = snapshot(path + QStringLiteral(".lock"));
        const QString elsewhereBefore = snapshot(elsewhere);

        QElapsedTimer timer;
        timer.start();
        const QString message = saveError(5);
        const qint64 elapsed = timer.elapsed();
        ::chmod(QFile::encodeName(home).constData(), 0700);

        // The reason's %1 becomes the history path and %2 its folder, so the lock rows read
        // path.lock.
        const QString expected =
            QStringLiteral("Не удалось сохранить результат тестирования в файле %1: %2")
                .arg(path, QString(reason)
                               .replace(QLatin1String("%1"), path)
                               .replace(QLatin1String("%2"), home));
        QVERIFY2(message.startsWith(expected),
                 qPrintable(QStringLiteral("%1\nexpected: %2").arg(message, expected)));
        // The refusal must come within the bound rather than after waiting; the 2000 ms limit goes
        // through TestSupport::timeBound.
        QVERIFY2(elapsed < TestSupport::timeBound(2000), qPrintable(QString::number(elapsed)));
        QCOMPARE(snapshot(path), before);
        QCOMPARE(snapshot(path + QStringLiteral(".lock")), lockBefore);
        QCOMPARE(snapshot(elsewhere), elsewhereBefore);
        // No copy of the history was left beside it either.
        const QStringList left = QDir(home).entryList(QDir::Files | QDir::System | QDir::Hidden);
        // Any other name starting with RESULTS.dat. would be a copy of the history left behind by
        // the refused save.
        for (const QString& name : left)
            QVERIFY2(!name.startsWith(QStringLiteral("RESULTS.dat.")) ||
                         name == QLatin1String("RESULTS.dat.lock"),
                     qPrintable(name));
        // The first home is put back for the tests that follow.
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
    }

    void unreadableHistoryIsReportedByTheTool()
    {
        // The listing of every entry names the reason instead of showing an empty history.
        if (::geteuid() == 0) {
            runAsOrdinaryUser();
            return;
        }
        TestSupport::writeFile(resultsFileName(), "[RESULTS]\r\nT5C0-COUNT=3\r\n");
        // Mode 0200 leaves the file writable but not readable.
        QCOMPARE(::chmod(QFile::encodeName(resultsFileName()).constData(), 0200), 0);
        QString message;
        try {
            loadAllTestResults();
        } catch (const ZarvicError& e) {
            message = e.message();
        }
        // Removed before comparing, so a failed comparison still leaves no unreadable file for
        // later tests.
        QFile::remove(resultsFileName());
        QCOMPARE(message, QStringLiteral("Не удалось прочитать результаты тестирования из файла "
                                         "%1: нет права на чтение файла")
                              .arg(resultsFileName()));
    }

    void encodingsAreReadAndKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text"); // what the file says
        // The same notes and two entries in every encoding: count 2 and best 40 for test 5, and a
        // date in Cyrillic for test 6.
        const QString text = QStringLiteral("[ЗАМЕТКИ]\r\nкто=Иванов Пётр\r\n[RESULTS]\r\n"
                                            "T5C0-COUNT=2\r\nT5C0-BEST=40000\r\nT6C0-COUNT=1\r\n"
                                            "T6C0-DATE=12 марта\r\n");
        // Encodes the text in UTF-16 with a byte-order mark in front.
        const auto utf16 = [&](QStringConverter::Encoding encoding) {
            QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
            return QByteArray(encoder.encode(text));
        };
        QTest::newRow("UTF-16LE with a mark") << utf16(QStringConverter::Utf16LE) << text;
        QTest::newRow("UTF-16BE with a mark") << utf16(QStringConverter::Utf16BE) << text;
        QTest::newRow("UTF-8 with a mark") << "\xEF\xBB\xBF" + text.toUtf8() << text;
        QTest::newRow("UTF-8") << text.toUtf8() << text;
        // AnsiCodec gives the Windows-1251 bytes of the text.
        QTest::newRow("Windows-1251") << AnsiCodec::fromUnicode(text) << text;
        QTest::newRow("UTF-8 mark, Windows-1251 text")
            << "\xEF\xBB\xBF" + AnsiCodec::fromUnicode(text) << text;
        // Valid UTF-8 up to the last value: the one byte sequence that is not makes the whole
        // file Windows-1251, the UTF-8 lines included.
        const QByteArray mixed = text.left(text.indexOf(QStringLiteral("марта"))).toUtf8() +
                                 AnsiCodec::fromUnicode(QStringLiteral("марта\r\n"));
        // The expected text is the whole file read as Windows-1251. The UTF-8 Cyrillic lines
        // therefore come back as other characters, kept byte for byte, while the date, written in
        // Windows-1251, reads right.
        QTest::newRow("Windows-1251 after a valid UTF-8 start")
            << mixed << AnsiCodec::toUnicode(mixed);
    }
    void encodingsAreReadAndKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        TestSupport::writeFile(resultsFileName(), bytes);
        // Every encoding reads the same values.
        QCOMPARE(loadTestResult(5, 0).count, 2);
        QCOMPARE(loadTestResult(5, 0).best, 40.0f);
        QCOMPARE(loadTestResult(6, 0).date, QStringLiteral("12 марта"));

        saveTestResult(5, 0, 50.0f);
        // Written back in UTF-8 without a mark, with CR LF, every other line as it was.
        QString expected = text;
        // The two lines of test 5 change in place. Its date, new to the file, is added at the end
        // of RESULTS, which is the last section.
        expected.replace(QStringLiteral("T5C0-COUNT=2"), QStringLiteral("T5C0-COUNT=3"))
            .replace(QStringLiteral("T5C0-BEST=40000"), QStringLiteral("T5C0-BEST=50000"));
        expected +=
            QStringLiteral("T5C0-DATE=") + shortDate(QDate::currentDate()) + QStringLiteral("\r\n");
        QCOMPARE(QString::fromUtf8(readAll(resultsFileName())), expected);
        // Compared as bytes as well, so a byte-order mark in front would fail.
        QCOMPARE(readAll(resultsFileName()), expected.toUtf8());
        QCOMPARE(loadTestResult(6, 0).date, QStringLiteral("12 марта"));
    }

    void allResultsAsEachIsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("listed"); // test:course:count:best:date per entry
        // Best 1500 lists as 1.5. Entries come in the order their names first appear, and an entry
        // with only a count lists best 0 and no date.
        QTest::newRow("entries in file order, parts in any order")
            << QByteArray("[RESULTS]\r\nT0C9-BEST=1500\r\nT0C9-COUNT=2\r\nT3C0-COUNT=1\r\n"
                          "T0C9-DATE=d9\r\n")
            << "0:9:2:1.5:d9 3:0:1:0:";
        // Names match in any letter case and the first of each counts, giving count 2 and best
        // 2000.
        QTest::newRow("a name twice and in other letter case: the first counts, listed once")
            << QByteArray("[RESULTS]\r\nt4c0-count=2\r\nT4C0-COUNT=7\r\nT4c0-Best=2000\r\n"
                          "T4C0-BEST=9000\r\n")
            << "4:0:2:2:";
        // A leading zero, -0, a plus sign, an id beyond int, an extra suffix, another first letter
        // and a missing C part are all skipped. Only T-5C-6, with negative ids, is an entry.
        QTest::newRow("names no save writes are not entries")
            << QByteArray("[RESULTS]\r\nT05C0-COUNT=1\r\nT-0C0-COUNT=1\r\nT+5C0-COUNT=1\r\n"
                          "T99999999999C0-COUNT=1\r\nT5C0-COUNTS=1\r\nX5C0-COUNT=1\r\n"
                          "T5-COUNT=1\r\nT-5C-6-COUNT=4\r\n")
            << "-5:-6:4:0:";
        // Section names also match in any case. [results] is the first section, so the later
        // [RESULTS] with T3C0 and the best of test 1 is not read.
        QTest::newRow("only the first section of the name")
            << QByteArray("[results]\r\nT1C0-COUNT=1\r\n[OTHER]\r\nT2C0-COUNT=1\r\n[RESULTS]\r\n"
                          "T3C0-COUNT=1\r\nT1C0-BEST=5000\r\n")
            << "1:0:1:0:";
    }
    void allResultsAsEachIsRead()
    {
        // The listing reads the file once; each entry must be what loadTestResult() reads.
        QFETCH(QByteArray, bytes);
        QFETCH(QString, listed);
        TestSupport::writeFile(resultsFileName(), bytes);
        QStringList got;
        for (const TestResult& r : loadAllTestResults()) {
            // Each listed entry must equal a single read of the same pair.
            const TestResult one = loadTestResult(r.testId, r.courseId);
            QCOMPARE(r.count, one.count);
            QCOMPARE(r.best, one.best);
            QCOMPARE(r.date, one.date);
            got.append(QStringLiteral("%1:%2:%3:%4:%5")
                           .arg(r.testId)
                           .arg(r.courseId)
                           .arg(r.count)
                           .arg(double(r.best))
                           .arg(r.date));
        }
        QCOMPARE(got.join(QLatin1Char(' ')), listed);
    }

    void largeHistoryIsLinear()
    {
        // 100,000 entries: read in one pass, saved in one; a quadratic reading takes hours here.
        const int entries = 100000;
        QByteArray bytes("[RESULTS]\r\n");
        // About 70 bytes are reserved per entry for its three lines.
        bytes.reserve(entries * 70);
        // Entry i has count i % 7 + 1 and best (i % 100) × 1000, so entry 5 has count 6 and best
        // 5000, that is 5.0.
        for (int i = 1; i <= entries; ++i)
            bytes += QStringLiteral("T%1C0-COUNT=%2\r\nT%1C0-BEST=%3\r\nT%1C0-DATE=01.02.2024\r\n")
                         .arg(i)
                         .arg(i % 7 + 1)
                         .arg(i % 100 * 1000)
                         .toLatin1();
        TestSupport::writeFile(resultsFileName(), bytes);
        QElapsedTimer timer;
        timer.start();
        const QList<TestResult> all = loadAllTestResults();
        const qint64 reading = timer.restart();
        // Entry 100000 had count 100000 % 7 + 1 = 6, so this save makes it 7 = entries % 7 + 2,
        // and its best goes from 0 to 99.5. The second save adds entry 100001.
        saveTestResult(entries, 0, 99.5f);
        saveTestResult(entries + 1, 0, 1.0f);
        const qint64 saving = timer.elapsed();
        qInfo("%d entries: all read in %lld ms, two saves in %lld ms", entries, reading, saving);
        QCOMPARE(all.size(), entries);
        QCOMPARE(all[4].testId, 5);
        QCOMPARE(all[4].count, 6);
        QCOMPARE(all[4].best, 5.0f);
        QCOMPARE(loadTestResult(entries, 0).count, entries % 7 + 2);
        QCOMPARE(loadTestResult(entries, 0).best, 99.5f);
        QCOMPARE(loadAllTestResults().size(), entries + 1);
        // Both limits go through TestSupport::timeBound.
        QVERIFY2(reading < TestSupport::timeBound(5000), qPrintable(QString::number(reading)));
        QVERIFY2(saving < TestSupport::timeBound(5000), qPrintable(QString::number(saving)));
    }

private:
    // Runs the current row again in a child process as the user nobody, in a folder of its own.
    void runAsOrdinaryUser()
    {
        // setpriv changes the user of the child; without it the row is skipped, not failed.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root, and setpriv (util-linux) is missing to run this row as an "
                  "ordinary user");
        // The child must be able to execute this binary.
        if (::access(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
                     X_OK) != 0)
            QSKIP("no test binary to run");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // The work folder is given to uid and gid 65534 before the child uses it as TMPDIR and
        // HOME.
        QCOMPARE(::chown(QFile::encodeName(work.path()).constData(), 65534, 65534), 0);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), work.path());
        env.insert(QStringLiteral("HOME"), work.path());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(work.path());
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The child runs only the current function and row, named function:tag as QtTest takes
        // them on the command line.
        QString function = QString::fromLatin1(QTest::currentTestFunction());
        if (QTest::currentDataTag())
            function += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());
        child.start(setpriv, {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                              QStringLiteral("--clear-groups"),
                              QCoreApplication::applicationFilePath(), function});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        // A child that cannot start the binary as nobody ends in a skip, since the row cannot run
        // there.
        if (output.contains("Cannot execute") || output.contains("Permission denied"))
            QSKIP(qPrintable(QStringLiteral("the user nobody cannot run the test binary: ") +
                             QString::fromLocal8Bit(output)));
        // Exit code 0 together with the totals line of three passes (initTestCase, the row and
        // cleanupTestCase) shows that the row ran and passed there.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        // The row must have run there, not been skipped.
        QVERIFY2(output.contains("Totals: 3 passed, 0 failed, 0 skipped"), output.constData());
    }
};

int main(int argc, char** argv)
{
    const QByteArray child = qgetenv("ZARVIC_RESULTS_CHILD");
    // Killed child: starting from the stored count, it saves rates count, count + 1 and so on
    // without end, until killedDuringSaveLeavesAWholeFile kills it.
    if (child == "forever") {
        QCoreApplication app(argc, argv);
        for (int i = loadTestResult(98, 0).count;; ++i)
            saveTestResult(98, 0, float(i));
    }
    // Counting child: it saves N attempts at rates i % 100 under test 99, and every tenth attempt
    // also under its own test id.
    if (!child.isEmpty()) {
        QCoreApplication app(argc, argv);
        const int own = qEnvironmentVariableIntValue("ZARVIC_RESULTS_OWN");
        for (int i = 0; i < child.toInt(); ++i) {
            saveTestResult(99, 0, float(i % 100));
            if (i % 10 == 0)
                saveTestResult(own, 0, 1.0f);
        }
        return 0;
    }
    // No child variable is set: an ordinary test run.
    QCoreApplication app(argc, argv);
    TestResults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_results.moc"
