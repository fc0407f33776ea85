#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/archive/EmbeddedContent.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/shell/MainForm.h"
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
