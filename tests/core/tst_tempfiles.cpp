// The private folder of a run, seen from outside: real runs of zarvic-content, real signals,
// real folders on disk.
#include "TestSupport.h"
#include "core/base/TempFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zarvic::core;

using namespace TestSupport;

namespace {
// The run folders under `base` of the process `pid`.
QStringList runFolders(const QString& base, qint64 pid)
{
    const QString prefix = QFileInfo(TempFiles::runFolderPrefix(base, pid)).fileName();
    QStringList found;
    for (const QString& name : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name.startsWith(prefix))
            found.append(base + QLatin1Char('/') + name);
    return found;
}

// zarvic-content waiting on its standard input, with its temporary folder made.
struct WaitingRun
{
    QProcess process;
    QString folder;

    bool start(const QProcessEnvironment& env, const QString& base)
    {
        process.setProcessEnvironment(env);
        process.start(
            QStringLiteral(ZARVIC_CONTENT_TOOL),
            {QStringLiteral("decipher-text"), QStringLiteral("--key"), QStringLiteral("content")});
        if (!process.waitForStarted())
            return false;
        // A busy machine may take seconds to start a program.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < TestSupport::timeBound(30000)) {
            const QStringList found = runFolders(base, process.processId());
            if (!found.isEmpty()) {
                folder = found.first();
                return true;
            }
            QTest::qWait(10);
        }
        return false;
    }
};

QProcessEnvironment envWith(const QString& tmp, const QString& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    if (runtime.isEmpty())
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

int modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
} // namespace

class TestTempFiles : public QObject
{
    Q_OBJECT

private slots:
    // Each run has its own folder, private, in the runtime folder when that is private; it is
    // gone when the run ends.
    void eachRunItsOwnFolder_data()
    {
        QTest::addColumn<int>("runtimeMode"); // -1: no XDG_RUNTIME_DIR
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("no runtime folder") << -1 << false;
        QTest::newRow("private runtime folder") << 0700 << true;
        QTest::newRow("runtime folder open to others") << 0777 << false;
    }
    void eachRunItsOwnFolder()
    {
        QFETCH(int, runtimeMode);
        QFETCH(bool, inRuntime);
        QTemporaryDir dir;
        const QString tmp = dir.path() + QStringLiteral("/tmp");
        const QString runtime = dir.path() + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(tmp) && QDir().mkpath(runtime));
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(),
                        mode_t(std::max(runtimeMode, 0700))) == 0);
        const QProcessEnvironment env = envWith(tmp, runtimeMode < 0 ? QString() : runtime);
        const QString base = inRuntime ? runtime : tmp;

        WaitingRun a, b;
        QVERIFY(a.start(env, base));
        QVERIFY(b.start(env, base));
        QVERIFY(a.folder != b.folder);
        QCOMPARE(modeOf(a.folder), 0700);
        QCOMPARE(modeOf(b.folder), 0700);
        QCOMPARE(QDir(inRuntime ? tmp : runtime).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList());
        for (WaitingRun* run : {&a, &b}) {
            run->process.closeWriteChannel();
            QVERIFY(run->process.waitForFinished());
            QCOMPARE(run->process.exitCode(), 0);
            QVERIFY2(!QFileInfo::exists(run->folder), qPrintable(run->folder));
        }
    }

    // A run ended by a signal takes its folder, with what it holds, along; the signal still
    // ends the run.
    void signalsRemoveTheFolder_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalsRemoveTheFolder()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString outside = dir.path() + QStringLiteral("/keep.txt");
        writeFile(outside, "not the program's");
        WaitingRun run;
        QVERIFY(run.start(envWith(dir.path(), QString()), dir.path()));
        // What a run leaves in its folder: a deciphered document, images in folders, a link.
        writeFile(run.folder + QStringLiteral("/0.DOC"), "deciphered");
        QVERIFY(QDir().mkpath(run.folder + QStringLiteral("/zarvicimages/Image/a")));
        writeFile(run.folder + QStringLiteral("/zarvicimages/Image/a/1.gif"), "GIF89a");
        QVERIFY(QFile::link(outside, run.folder + QStringLiteral("/zarvicimages/link")));
        QVERIFY(QFile::link(dir.path(), run.folder + QStringLiteral("/zarvicimages/dirlink")));

        QVERIFY(::kill(pid_t(run.process.processId()), signal) == 0);
        QVERIFY(run.process.waitForFinished());
        QCOMPARE(run.process.exitStatus(), QProcess::CrashExit);
        QVERIFY2(!QFileInfo::exists(run.folder), qPrintable(run.folder));
        QCOMPARE(readFile(outside), QByteArray("not the program's"));
    }

    // At start, folders of runs whose process is gone are removed, and the one shared folder of
    // older versions; a live run's folder and other users' folders stay.
    void staleFoldersOfEndedRuns()
    {
        QTemporaryDir dir;
        const QString base = dir.path();
        // A process id that is surely gone: a child that has ended and been reaped.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        int status = 0;
        ::waitpid(child, &status, 0);

        const QString outside = base + QStringLiteral("/outside.txt");
        writeFile(outside, "stays");
        const QString dead = TempFiles::runFolderPrefix(base, child) + QStringLiteral("abc123");
        QVERIFY(QDir().mkpath(dead + QStringLiteral("/zarvicimages/Image")));
        writeFile(dead + QStringLiteral("/3.DOC"), "deciphered");
        QVERIFY(QFile::link(outside, dead + QStringLiteral("/zarvicimages/Image/link.gif")));
        const QString live =
            TempFiles::runFolderPrefix(base, ::getpid()) + QStringLiteral("xyz789");
        QVERIFY(QDir().mkpath(live));
        writeFile(live + QStringLiteral("/0.html"), "in use");
        const QString legacy = base + QStringLiteral("/zarvic-%1").arg(::getuid());
        QVERIFY(QDir().mkpath(legacy + QStringLiteral("/zarvicimages")));
        writeFile(legacy + QStringLiteral("/0.DOC"), "left by an older version");
        const QString notMine =
            base + QStringLiteral("/zarvic-%1-%2-aaaaaa").arg(::getuid() + 1).arg(child);
        QVERIFY(QDir().mkpath(notMine));

        QProcess tool;
        tool.setProcessEnvironment(envWith(base, QString()));
        tool.start(
            QStringLiteral(ZARVIC_CONTENT_TOOL),
            {QStringLiteral("decipher-text"), QStringLiteral("--key"), QStringLiteral("content")});
        QVERIFY(tool.waitForStarted());
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished());
        QVERIFY(!QFileInfo::exists(dead));
        QVERIFY(!QFileInfo::exists(legacy));
        QCOMPARE(readFile(live + QStringLiteral("/0.html")), QByteArray("in use"));
        QVERIFY(QFileInfo::exists(notMine));
        QCOMPARE(readFile(outside), QByteArray("stays"));
    }

    // A temporary folder that cannot be made is a message, not an abort.
    void noFolderIsAMessage()
    {
        QProcess tool;
        tool.setProcessEnvironment(envWith(QStringLiteral("/nonexistent/zarvic-test"), QString()));
        tool.start(
            QStringLiteral(ZARVIC_CONTENT_TOOL),
            {QStringLiteral("decipher-text"), QStringLiteral("--key"), QStringLiteral("content")});
        QVERIFY(tool.waitForStarted());
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        const QString error = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(error.contains(QStringLiteral("Не удалось создать временную папку в "
                                               "/nonexistent/zarvic-test: папка не существует")),
                 qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestTempFiles)
#include "tst_tempfiles.moc"
