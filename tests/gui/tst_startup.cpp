/*
 * Checks how the player starts up: Qt's own texts, parsing of raw parameters and of the command
 * line, and choosing a package from the command line, the carried package or a file dialog. It
 * also covers finding packages appended to an executable, the tabs and warnings the main window
 * shows, and the real player binary run as a child process. packageWith builds small packages from
 * an index whose LOCATION holds a descriptor; m_package is built once with today's date and reused
 * by most cases. init clears the recorded messages so each case counts only its own.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/archive/EmbeddedContent.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/PlayerCommandLine.h"
#include "gui/shell/StartUp.h"
#include "gui/shell/ZarvicApplication.h"
#include "gui/widgets/SplashScreenForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>

using namespace zarvic::core;
using namespace zarvic::gui;

using namespace GuiTestSupport;

namespace {
// Puts the descriptor into the CDATA of LOCATION next to one category (id 1) and one document (id
// 5). Cases look that document up with getDoc(5). The name keeps each package's file apart in
// workDir.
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
    // nowDays is truncated to whole days. SINCE=today() keeps a package fresh, while today() - 90
    // triggers the age warning.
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
    // Each case starts with no recorded messages or desktop requests, so counts such as size() ==
    // 1 hold.
    void init() { clearRecords(); }

    // Qt's own buttons and dialogs speak Russian, whatever the system's language: the
    // application object (as every GUI test makes it) loads Qt's translation; the test runs in
    // the C locale.
    void qtTextsInRussian()
    {
        // Qt's translation of its own strings must be loaded even though the test runs in the C
        // locale.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        QCOMPARE(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"),
                 QStringLiteral("Просмотр печати"));
    }

    void params()
    {
        // Keys are case-sensitive: "open" and "OPEN" hold separate values. "/x" has no '=', so it
        // is set with an empty value. Text is split only at the first '=', so "a=2=3" gives "2=3",
        // and the later "a" replaces "a=1".
        const Params p({QStringLiteral("open=C:\\x.zarviccontent"), QStringLiteral("OPEN=y"),
                        QStringLiteral("/x"), QStringLiteral("a=1"), QStringLiteral("a=2=3")});
        QVERIFY(p.isSet(QStringLiteral("open")));
        QCOMPARE(p.asString(QStringLiteral("open")), QStringLiteral("C:\\x.zarviccontent"));
        QCOMPARE(p.asString(QStringLiteral("OPEN")), QStringLiteral("y"));
        QVERIFY(p.isSet(QStringLiteral("/x")));
        QCOMPARE(p.asString(QStringLiteral("/x")), QString());
        QCOMPARE(p.asString(QStringLiteral("a")), QStringLiteral("2=3"));
        // Index 3 is the fourth argument, "a=1": nameAt counts arguments in their original order,
        // even when a later one replaced the value.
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
        // A bare path becomes the same "open=" parameter that an explicit open= gives.
        QTest::newRow("plain file")
            << QStringList{pkg} << QStringList{"open=" + pkg} << "" << 0 << "";
        QTest::newRow("open=") << QStringList{"open=" + pkg} << QStringList{"open=" + pkg} << ""
                               << 0 << "";
        // A '=' inside a plain path does not turn it into a key=value pair.
        QTest::newRow("file with = in its name")
            << QStringList{"/tmp/a=b.zarviccontent"} << QStringList{"open=/tmp/a=b.zarviccontent"}
            << "" << 0 << "";
        // --screenshot and --tab take the next argument as their value, so the file between them
        // is still found.
        QTest::newRow("test options around a file")
            << QStringList{"--screenshot",     "s.png", pkg, "--tab", "2", "--quit-when-shown",
                           "--no-search-index"}
            << QStringList{"open=" + pkg} << "s.png" << 2 << "";
        // After "--" every argument is a file, even one starting with a dash.
        QTest::newRow("after --, a dash is a file")
            << QStringList{"--", "--help"} << QStringList{"open=--help"} << "" << 0 << "";
        // Rows with an error give empty params, because the check stops once the error matches.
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
        // Fields other than error and the help/version flags are compared only when parsing
        // succeeded.
        if (!error.isEmpty())
            return;
        QCOMPARE(line.params, params);
        QCOMPARE(line.screenshot, screenshot);
        QCOMPARE(line.tab, tab);
        // The two flags are expected to be set exactly when their option appears anywhere in the
        // arguments.
        QCOMPARE(line.quitWhenShown, arguments.contains(QStringLiteral("--quit-when-shown")));
        QCOMPARE(line.noSearchIndex, arguments.contains(QStringLiteral("--no-search-index")));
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
        // ZARVIC_VERSION is a string literal, so it joins "zarvic " at compile time.
        QTest::newRow("--version") << QStringList{"--version"} << "zarvic " ZARVIC_VERSION;
        // An option the player does not know, such as -platform, does not stop -v from being
        // answered.
        QTest::newRow("-v beside an unknown option")
            << QStringList{"-platform", "xcb", "-v"} << "zarvic " ZARVIC_VERSION;
    }
    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        // Removing every display variable leaves the player no screen, so exit code 0 shows that
        // help and version never need one.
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
        // Only the first line of standard output is compared.
        QCOMPARE(output.section(QLatin1Char('\n'), 0, 0), firstLine);
    }

    void contentSources()
    {
        // asked counts how often the file dialog would have opened. Its empty answer stands for a
        // cancelled dialog.
        int asked = 0;
        ContentSource none;
        none.askFile = [&] {
            ++asked;
            return QString();
        };
        {
            // A valid open= package loads without ever asking for a file.
            const OpenedContent opened = openContent({QStringLiteral("open=") + m_package}, none);
            QVERIFY(opened.content && opened.content->isDocContent());
            QCOMPARE(asked, 0);
        }
        {
            // A missing file falls through to the carried package, then to the dialog: cancelled,
            // nothing, and no error.
            const OpenedContent opened =
                openContent({QStringLiteral("open=/no/such.zarviccontent")}, none);
            QVERIFY(!opened.content);
            QVERIFY(opened.loadError.isEmpty());
            // The missing file reaches the dialog exactly once, and cancelling it is not treated
            // as a load error.
            QCOMPARE(asked, 1);
        }
        {
            ContentSource pick;
            pick.askFile = [&] { return m_package; };
            // With no parameters the dialog supplies the path, and document 5 of that package is
            // found.
            const OpenedContent opened = openContent({}, pick);
            QVERIFY(opened.content && opened.content->getDoc(5));
        }
        // None of the three ways shows a message to the learner.
        QVERIFY(shownMessages().isEmpty());
    }

    void carriedPackage()
    {
        const QString player = workDir() + QStringLiteral("/player.bin");
        // 4096 'P' bytes stand in for a player binary. write() combines it with the package into
        // carrier.
        TestSupport::writeFile(player, QByteArray(4096, 'P'));
        const QString carrier = workDir() + QStringLiteral("/carrier.bin");
        EmbeddedContent::write(player, m_package, carrier);
        ContentSource source;
        // With no parameters, the package is found inside the executable named here.
        source.executable = carrier;
        const OpenedContent opened = openContent({}, source);
        QVERIFY(opened.content && opened.content->getDoc(5));
        // A package of at most 256 bytes is the placeholder of a plain build.
        for (int size : {256, 257}) {
            const QString small = workDir() + QStringLiteral("/small.bin");
            TestSupport::writeFile(small, QByteArray(size, 'x'));
            EmbeddedContent::write(player, small, carrier);
            EmbeddedContent::Location where;
            QCOMPARE(EmbeddedContent::find(carrier, where), size > 256);
        }
        EmbeddedContent::Location where;
        // A binary with nothing appended carries no package.
        QVERIFY(!EmbeddedContent::find(player, where));
    }

    void damagedPackageShowsTheLoadMessage()
    {
        const QString damaged = workDir() + QStringLiteral("/damaged.zarviccontent");
        // Text that is not a package fails to load.
        TestSupport::writeFile(damaged, "not a package");
        const OpenedContent opened =
            openContent({QStringLiteral("open=") + damaged}, ContentSource());
        QVERIFY(!opened.content);
        // Exactly one message is shown, in the form "title|text". Its text part equals loadError.
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY(shownMessages().first().startsWith(QStringLiteral("Проблема|Файл обновления ") +
                                                   damaged));
        QCOMPARE(shownMessages().first().section(QLatin1Char('|'), 1), opened.loadError);
    }

    // A file that is no package: the splash window is gone before the error dialog shows, the
    // learner closes it with a key, and the file dialog is offered: another package loads,
    // Escape gives up. Real dialogs, real keys.
    void failedLoadOffersAnotherFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("pickAnother");
        QTest::addColumn<int>("closeKey");
        QTest::newRow("text file, Enter, another package")
            << QByteArray("Просто текст, не пакет\n") << true << int(Qt::Key_Return);
        QTest::newRow("empty file, Escape, cancelled")
            << QByteArray() << false << int(Qt::Key_Escape);
        QTest::newRow("truncated package, Space, cancelled")
            << QByteArray("truncated") << false << int(Qt::Key_Space);
    }
    // Each row gives the file's bytes, whether the dialog returns a good package, and the key that
    // closes the error dialog.
    void failedLoadOffersAnotherFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pickAnother);
        QFETCH(int, closeKey);
        // The "truncated" row is built from the real package with its last third removed: 3000
        // bytes would keep 2000.
        if (bytes == "truncated") {
            QFile package(m_package);
            QVERIFY(package.open(QIODevice::ReadOnly));
            bytes = package.readAll();
            bytes.chop(bytes.size() / 3);
        }
        const QString bad = workDir() + QStringLiteral("/bad.zarviccontent");
        TestSupport::writeFile(bad, bytes);

        // What the learner sees at each dialog: its text, and whether the splash window is still
        // on the screen.
        QStringList seen;
        auto splashVisible = [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::any_of(windows.begin(), windows.end(), [](QWidget* w) {
                return w->objectName() == QLatin1String("SplashScreenForm") && w->isVisible();
            });
        };
        // Clearing the answer hook lets real dialogs appear, and the timer answers them with real
        // keys.
        MessageDialogs::setAnswerHook({});
        QTimer keys;
        keys.setInterval(50);
        // Every 50 ms the timer checks for a visible modal MessageForm. It records the dialog's
        // first line (up to '\r') and whether the splash is showing, then presses the row's key on
        // the focused widget.
        connect(&keys, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<MessageForm*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            seen << dialog->text().section(QLatin1Char('\r'), 0, 0) +
                        (splashVisible() ? QStringLiteral(" [under the splash]") : QString());
            QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(target, Qt::Key(closeKey));
        });
        keys.start();
        int asked = 0;
        ContentSource source;
        // The dialog gives m_package only on the first ask and only in the pickAnother row. Any
        // later ask gets an empty answer.
        source.askFile = [&] {
            ++asked;
            seen << QStringLiteral("file dialog") +
                        (splashVisible() ? QStringLiteral(" [under the splash]") : QString());
            return pickAnother && asked == 1 ? m_package : QString();
        };
        const OpenedContent opened = openContent({QStringLiteral("open=") + bad}, source);
        // The timer stops before the checks, so it cannot press keys in later cases.
        keys.stop();
        recordMessages();

        const QString problem =
            QStringLiteral("Файл обновления %1 был поврежден при скачивании!").arg(bad);
        // Exactly the error and then the file dialog are seen. Neither has the splash marker, so
        // the splash was hidden both times.
        QCOMPARE(seen, (QStringList{problem, QStringLiteral("file dialog")}));
        QCOMPARE(bool(opened.content), pickAnother);
        if (pickAnother)
            QVERIFY(opened.content->getDoc(5));
        QCOMPARE(opened.loadError.isEmpty(), pickAnother);
        // The splash window is back for the package that loads, and stays until the main window
        // is ready.
        QCOMPARE(splashVisible(), pickAnother);
        // The splash is closed here so later cases do not start with it on screen.
        closeSplash();
    }

    // The real program with a file that is no package: the error, no warning about content that
    // never loaded, and an end instead of an empty window.
    void playerWithBadFile_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--screenshot") << "--screenshot";
        QTest::newRow("--quit-when-shown") << "--quit-when-shown";
    }
    void playerWithBadFile()
    {
        QFETCH(QString, option);
        const QString text = workDir() + QStringLiteral("/notes.txt");
        TestSupport::writeFile(text, "Заметки, а не пакет\n");
        const QString shot = workDir() + QStringLiteral("/bad-shot.png");
        // The screenshot is removed first, so the final check reflects this run only.
        QFile::remove(shot);
        QStringList arguments{option};
        if (option == QLatin1String("--screenshot"))
            arguments << shot;
        arguments << QStringLiteral("open=") + text;
        QProcess player;
        QElapsedTimer clock;
        clock.start();
        player.start(QStringLiteral(ZARVIC_PLAYER), arguments);
        // The process may take up to 60 s, but it must end within 10 s to count as ending rather
        // than waiting in an empty window.
        QVERIFY(player.waitForFinished(60000));
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // Exit code 3 marks a run that ended with no content. Standard error must say so, without
        // the age or no-content warnings.
        QCOMPARE(player.exitCode(), 3);
        const QString errors = QString::fromUtf8(player.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("no content: the package did not load")),
                 qPrintable(errors));
        if (option == QLatin1String("--screenshot"))
            QVERIFY2(errors.contains(QStringLiteral("Файл обновления ") + text),
                     qPrintable(errors));
        QVERIFY(!errors.contains(QStringLiteral("90 дней")));
        QVERIFY(!errors.contains(QStringLiteral("Нет ни курсов")));
        QVERIFY(!QFileInfo::exists(shot));
    }

    void tabsPerKind_data()
    {
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<QStringList>("tabs");
        // The descriptor decides which tabs appear. In the rows below, DOCS=0 leaves out the
        // library tab, while DOCS=1 and DOCS=2 both show it.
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
        // The row tag, with spaces replaced by underscores, gives each row its own package file.
        g.open(packageWith(descriptor + QStringLiteral("\r\nSINCE=%1").arg(today()),
                           QString::fromLatin1(QTest::currentDataTag())
                               .replace(QLatin1Char(' '), QLatin1Char('_'))));
        g_content = &g;
        {
            // The form lives in its own scope, so it is destroyed before g_content is cleared.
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
        // A package dated 90 days back with no descriptor keys gets both warnings.
        g.open(packageWith(QStringLiteral("SINCE=%1").arg(today() - 90), QStringLiteral("old")));
        g_content = &g;
        {
            MainForm form;
            form.show();
            // The two messages arrive asynchronously, so the test polls until both are recorded.
            QTRY_COMPARE(shownMessages().size(), 2);
        }
        g_content = nullptr;
        QVERIFY(shownMessages()[0].contains(QStringLiteral("создан более 90 дней назад")));
        QCOMPARE(shownMessages()[1].section(QLatin1Char('|'), 1),
                 QStringLiteral("Внимание! Нет ни курсов ни тестов ни материалов библиотеки!"));
        // The main window makes exactly one desktop request: opening the update page.
        QCOMPARE(desktopRequests(),
                 QStringList{QStringLiteral("url:https://kestrin-agency.example/obnovlenie")});
    }

    // The real program ends once its main window is painted and says so, with the search
    // left out and with it (what the start-up figures time).
    void playerQuitsWhenShown()
    {
        // The first run keeps search indexing and the second leaves it out. Each must end by
        // itself with code 0 and print exactly "shown" and a newline.
        for (const QStringList& extra : {QStringList{}, QStringList{"--no-search-index"}}) {
            QProcess player;
            player.start(QStringLiteral(ZARVIC_PLAYER),
                         QStringList{"--quit-when-shown", "open=" + m_package} + extra);
            QVERIFY(player.waitForFinished(60000));
            QCOMPARE(player.exitCode(), 0);
            QCOMPARE(player.readAllStandardOutput(), QByteArray("shown\n"));
        }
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
        // The terminal hears what the run was asked for, not the browser's start-up report.
        const QString errors = QString::fromUtf8(player.readAllStandardError());
        // Standard error must name the screenshot path, and it must not contain any of the listed
        // start-up chatter strings.
        QVERIFY2(errors.contains(QStringLiteral("screenshot ") + shot), qPrintable(errors));
        for (const char* chatter : {"Init Parameters", "GL Type", "Sandboxing", "sandbox"})
            QVERIFY2(!errors.contains(QLatin1String(chatter)), qPrintable(errors));

        const QString carrier = workDir() + QStringLiteral("/zarvic-demo");
        QProcess embed;
        // The content tool's "embed" command joins the player and the package into a single
        // executable.
        embed.start(QStringLiteral(ZARVIC_CONTENT_TOOL),
                    {QStringLiteral("embed"), QStringLiteral(ZARVIC_PLAYER), m_package, carrier});
        QVERIFY(embed.waitForFinished(60000));
        QCOMPARE(embed.exitCode(), 0);
        const QString shot2 = workDir() + QStringLiteral("/shot2.png");
        QProcess carried;
        // The carrier is given no open= parameter, so its screenshot shows that it loaded the
        // package it carries.
        carried.start(carrier, {QStringLiteral("--screenshot"), shot2});
        QVERIFY(carried.waitForFinished(120000));
        QCOMPARE(carried.exitCode(), 0);
        QVERIFY(QFileInfo(shot2).size() > 0);
    }
};

// Defines main() for the GUI test. The moc include is needed for the Q_OBJECT class in this file.
ZARVIC_GUI_TEST_MAIN(TestStartUp)
#include "tst_startup.moc"
