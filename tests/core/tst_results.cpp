#include "testing/TestResults.h"
#include "text/TextUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestResults : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
        QVERIFY(ResultsFileName().startsWith(m_home.path()));
    }

    void init() { QFile::remove(ResultsFileName()); }

    void historyOfOneTest()
    {
        const QString today = ShortDate(QDate::currentDate());
        QCOMPARE(LoadTestResult(17, 0).count, 0);
        SaveTestResult(17, 0, 40.0f);
        // Read back by an INI reader that is not ours.
        {
            QSettings ini(ResultsFileName(), QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("RESULTS/T17C0-COUNT")).toString(), QStringLiteral("1"));
            QCOMPARE(ini.value(QStringLiteral("RESULTS/T17C0-BEST")).toString(), QStringLiteral("40000"));
            QCOMPARE(ini.value(QStringLiteral("RESULTS/T17C0-DATE")).toString(), today);
        }
        SaveTestResult(17, 0, 30.0f);
        TTestResult r = LoadTestResult(17, 0);
        QCOMPARE(r.count, 2);
        QCOMPARE(r.best, 40.0f);
        SaveTestResult(17, 0, 40.0f); // equal to the best: not replaced
        SaveTestResult(17, 0, 55.5f);
        r = LoadTestResult(17, 0);
        QCOMPARE(r.count, 4);
        QCOMPARE(r.best, 55.5f);
        QCOMPARE(r.date, today);
    }

    void keysDoNotMix()
    {
        SaveTestResult(0, 1066, 0.0f); // a first attempt at 0% still records the best and the day
        SaveTestResult(1066, 0, 0.5f);
        QCOMPARE(LoadTestResult(0, 1066).count, 1);
        QCOMPARE(LoadTestResult(0, 1066).best, 0.0f);
        QVERIFY(!LoadTestResult(0, 1066).date.isEmpty());
        QSettings ini(ResultsFileName(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("RESULTS/T1066C0-BEST")).toString(), QStringLiteral("500"));
        QCOMPARE(LoadAllTestResults().size(), 2);
    }

    void otherContentOfTheFileStays()
    {
        QFile file(ResultsFileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[OTHER]\r\nkeep=1\r\n[RESULTS]\r\nT5C0-COUNT=x\r\nt5c0-best=12000\r\n\r\n[LAST]\r\nz=2\r\n");
        file.close();
        SaveTestResult(5, 0, 10.0f);
        const TTestResult r = LoadTestResult(5, 0);
        QCOMPARE(r.count, 1); // "x" reads as 0, so this attempt is the first and sets the best
        QCOMPARE(r.best, 10.0f);
        QSettings ini(ResultsFileName(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("OTHER/keep")).toString(), QStringLiteral("1"));
        QCOMPARE(ini.value(QStringLiteral("LAST/z")).toString(), QStringLiteral("2"));
    }

    void concurrentSavesLoseNoCount()
    {
        const int perProcess = 150;
        QList<QProcess*> children;
        for (int i = 0; i < 2; ++i) {
            auto* child = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZARVIC_RESULTS_CHILD"), QString::number(perProcess));
            child->setProcessEnvironment(env);
            child->start(QCoreApplication::applicationFilePath(), {});
            children.append(child);
        }
        for (QProcess* child : children) {
            QVERIFY(child->waitForFinished(120000));
            QCOMPARE(child->exitCode(), 0);
        }
        QCOMPARE(LoadTestResult(99, 0).count, 2 * perProcess);
    }
};

int main(int argc, char** argv)
{
    const QByteArray child = qgetenv("ZARVIC_RESULTS_CHILD");
    if (!child.isEmpty()) {
        QCoreApplication app(argc, argv);
        for (int i = 0; i < child.toInt(); ++i)
            SaveTestResult(99, 0, float(i % 100));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestResults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_results.moc"
