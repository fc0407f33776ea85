#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/archive/EmbeddedContent.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/PlayerCommandLine.h"
#include "gui/shell/StartUp.h"

#include <QFileInfo>
#include <QProcess>
#include <QTabWidget>

using namespace GuiTestSupport;

namespace {
QString packageWith(const QString& descriptor, const QString& name)
{
    const QString index =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<root>"
            "<LOCATION><![CDATA[%1]]></LOCATION>"
            "<CAT CAT_ID=\"1\" NAME=\"Законы\"/><DOC DOC_ID=\"5\" CAT_ID=\"1\" FULLNAME=\"Закон\"/>"
            "</root>")
            .arg(descriptor);
    return TestSupport::packIndex(index, workDir(), name);
}

int today()
{
    return int(nowDays());
}
} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT
    QString m_package;

private slots:
    void initTestCase()
    {
        m_package =
            packageWith(QStringLiteral("DOCS=1\r\nSINCE=%1").arg(today()), QStringLiteral("fresh"));
    }
    void init() { clearRecords(); }

    void params()
    {
        const Params p({QStringLiteral("open=C:\\x.zarviccontent"), QStringLiteral("OPEN=y"),
                        QStringLiteral("/x"), QStringLiteral("a=1"), QStringLiteral("a=2=3")});
        QVERIFY(p.isSet(QStringLiteral("open")));
        QCOMPARE(p.asString(QStringLiteral("open")), QStringLiteral("C:\\x.zarviccontent"));
        QCOMPARE(p.asString(QStringLiteral("OPEN")), QStringLiteral("y"));
        QVERIFY(p.isSet(QStringLiteral("/x")));
        QCOMPARE(p.asString(QStringLiteral("/x")), QString());
        QCOMPARE(p.asString(QStringLiteral("a")), QStringLiteral("2=3"));
        QCOMPARE(p.nameAt(3), QStringLiteral("a"));
    }

    // What the player makes of its command line: a desktop's plain FILE and the old open=FILE
    // name the same package; options before or after; errors in Russian.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("screenshot");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("error");
        const QString pkg = QStringLiteral("/home/u/Курс 1.zarviccontent");
        QTest::newRow("plain file")
            << QStringList{pkg} << QStringList{"open=" + pkg} << "" << 0 << "";
        QTest::newRow("open=") << QStringList{"open=" + pkg} << QStringList{"open=" + pkg} << ""
                               << 0 << "";
        QTest::newRow("file with = in its name")
            << QStringList{"/tmp/a=b.zarviccontent"} << QStringList{"open=/tmp/a=b.zarviccontent"}
            << "" << 0 << "";
        QTest::newRow("test options around a file")
            << QStringList{"--screenshot", "s.png", pkg, "--tab", "2", "--quit-when-shown"}
            << QStringList{"open=" + pkg} << "s.png" << 2 << "";
        QTest::newRow("after --, a dash is a file")
            << QStringList{"--", "--help"} << QStringList{"open=--help"} << "" << 0 << "";
        QTest::newRow("unknown option") << QStringList{"--bogus", pkg} << QStringList{} << "" << 0
                                        << "Неизвестный параметр: --bogus";
        QTest::newRow("missing value") << QStringList{pkg, "--screenshot"} << QStringList{} << ""
                                       << 0 << "Не указано значение параметра --screenshot";
        QTest::newRow("tab not a number") << QStringList{"--tab", "x"} << QStringList{} << "" << 0
                                          << "Номер вкладки должен быть числом от 0: x";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, params);
        QFETCH(QString, screenshot);
        QFETCH(int, tab);
        QFETCH(QString, error);
        const PlayerCommandLine line = PlayerCommandLine::parse(arguments);
        QCOMPARE(line.error, error);
        QVERIFY(!line.help && !line.version);
        if (!error.isEmpty())
            return;
        QCOMPARE(line.params, params);
        QCOMPARE(line.screenshot, screenshot);
        QCOMPARE(line.tab, tab);
        QCOMPARE(line.quitWhenShown, arguments.contains(QStringLiteral("--quit-when-shown")));
    }

    // --help and --version are answered without a display, whatever else is on the line.
    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("--help") << QStringList{"--help"}
                                << "Использование: zarvic [ПАРАМЕТРЫ] [ФАЙЛ]";
        QTest::newRow("-h with a file")
            << QStringList{"x.zarviccontent", "-h"} << "Использование: zarvic [ПАРАМЕТРЫ] [ФАЙЛ]";
        QTest::newRow("--version") << QStringList{"--version"} << "zarvic " ZARVIC_VERSION;
        QTest::newRow("-v beside an unknown option")
            << QStringList{"-platform", "xcb", "-v"} << "zarvic " ZARVIC_VERSION;
    }
    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        player.setProcessEnvironment(env);
        player.start(QStringLiteral(ZARVIC_PLAYER), arguments);
        QVERIFY(player.waitForFinished(30000));
        QCOMPARE(player.exitCode(), 0);
        const QString output = QString::fromUtf8(player.readAllStandardOutput());
        QCOMPARE(output.section(QLatin1Char('\n'), 0, 0), firstLine);
    }

    void contentSources()
    {
        int asked = 0;
        ContentSource none;
        none.askFile = [&] {
            ++asked;
            return QString();
        };
        {
            Content g;
            QVERIFY(openContent(g, {QStringLiteral("open=") + m_package}, none));
            QVERIFY(g.isDocContent());
            QCOMPARE(asked, 0);
        }
        {
            // A missing file falls through to the carried package, then to the dialog: cancelled,
            // nothing.
            Content g;
            QVERIFY(!openContent(g, {QStringLiteral("open=/no/such.zarviccontent")}, none));
            QCOMPARE(asked, 1);
        }
        {
            Content g;
            ContentSource pick;
            pick.askFile = [&] { return m_package; };
            QVERIFY(openContent(g, {}, pick));
            QVERIFY(g.getDoc(5));
        }
    }

    void carriedPackage()
    {
        const QString player = workDir() + QStringLiteral("/player.bin");
        TestSupport::writeFile(player, QByteArray(4096, 'P'));
        const QString carrier = workDir() + QStringLiteral("/carrier.bin");
        EmbeddedContent::write(player, m_package, carrier);
        Content g;
        ContentSource source;
        source.executable = carrier;
        QVERIFY(openContent(g, {}, source));
        QVERIFY(g.getDoc(5));
        // A package of at most 256 bytes is the placeholder of a plain build.
        for (int size : {256, 257}) {
            const QString small = workDir() + QStringLiteral("/small.bin");
            TestSupport::writeFile(small, QByteArray(size, 'x'));
            EmbeddedContent::write(player, small, carrier);
            EmbeddedContent::Location where;
            QCOMPARE(EmbeddedContent::find(carrier, where), size > 256);
        }
        EmbeddedContent::Location where;
        QVERIFY(!EmbeddedContent::find(player, where));
    }

    void damagedPackageShowsTheLoadMessage()
    {
        const QString damaged = workDir() + QStringLiteral("/damaged.zarviccontent");
        TestSupport::writeFile(damaged, "not a package");
        Content g;
        QVERIFY(openContent(g, {QStringLiteral("open=") + damaged}, ContentSource()));
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY(shownMessages().first().startsWith(QStringLiteral("Проблема|Файл обновления ") +
                                                   damaged));
    }

    void tabsPerKind_data()
    {
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<QStringList>("tabs");
        QTest::newRow("all") << "COURSES=1\r\nTESTS=1\r\nDOCS=1"
                             << QStringList{"Обучение", "Тестирование", "Библиотека"};
        QTest::newRow("courses and documents")
            << "COURSES=1\r\nDOCS=2" << QStringList{"Обучение", "Библиотека"};
        QTest::newRow("tests only") << "TESTS=1\r\nDOCS=0" << QStringList{"Тестирование"};
    }
    void tabsPerKind()
    {
        QFETCH(QString, descriptor);
        QFETCH(QStringList, tabs);
        Content g;
        g.open(packageWith(descriptor + QStringLiteral("\r\nSINCE=%1").arg(today()),
                           QString::fromLatin1(QTest::currentDataTag())
                               .replace(QLatin1Char(' '), QLatin1Char('_'))));
        g_content = &g;
        {
            MainForm form;
            form.show();
            QTRY_COMPARE(form.tabCaptions(), tabs);
            QCOMPARE(form.tabs()->currentIndex(), 0);
        }
        g_content = nullptr;
        QVERIFY(shownMessages().isEmpty());
    }

    void noContentAndAgeWarning()
    {
        Content g;
        g.open(packageWith(QStringLiteral("SINCE=%1").arg(today() - 90), QStringLiteral("old")));
        g_content = &g;
        {
            MainForm form;
            form.show();
            QTRY_COMPARE(shownMessages().size(), 2);
        }
        g_content = nullptr;
        QVERIFY(shownMessages()[0].contains(QStringLiteral("создан более 90 дней назад")));
        QCOMPARE(shownMessages()[1].section(QLatin1Char('|'), 1),
                 QStringLiteral("Внимание! Нет ни курсов ни тестов ни материалов библиотеки!"));
        QCOMPARE(desktopRequests(),
                 QStringList{QStringLiteral("url:https://kestrin-agency.example/obnovlenie")});
    }

    // The real program: started with a package, and as a player carrying one.
    void playerScreenshots()
    {
        const QString shot = workDir() + QStringLiteral("/shot.png");
        QProcess player;
        player.start(QStringLiteral(ZARVIC_PLAYER),
                     {QStringLiteral("--screenshot"), shot, QStringLiteral("open=") + m_package});
        QVERIFY(player.waitForFinished(120000));
        QCOMPARE(player.exitCode(), 0);
        QVERIFY(QFileInfo(shot).size() > 0);

        const QString carrier = workDir() + QStringLiteral("/zarvic-demo");
        QProcess embed;
        embed.start(QStringLiteral(ZARVIC_CONTENT_TOOL),
                    {QStringLiteral("embed"), QStringLiteral(ZARVIC_PLAYER), m_package, carrier});
        QVERIFY(embed.waitForFinished(60000));
        QCOMPARE(embed.exitCode(), 0);
        const QString shot2 = workDir() + QStringLiteral("/shot2.png");
        QProcess carried;
        carried.start(carrier, {QStringLiteral("--screenshot"), shot2});
        QVERIFY(carried.waitForFinished(120000));
        QCOMPARE(carried.exitCode(), 0);
        QVERIFY(QFileInfo(shot2).size() > 0);
    }
};

ZARVIC_GUI_TEST_MAIN(TestStartUp)
#include "tst_startup.moc"
