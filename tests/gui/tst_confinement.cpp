// A package whose pages try every way out: reading the learner's files, reaching a listener on
// 127.0.0.1, and handing links to the desktop by script. Run on a real X server, so that what
// the program hands to the desktop really starts the desktop's programs: here stubs of xdg-open
// and soffice, first on PATH, that write down how they were called.

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/authoring/Packer.h"
#include "core/package/Content.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/library/DocViewerWindow.h"
#include "gui/library/DocumentViewers.h"
#include "gui/library/MainLibForm.h"
#include "gui/testing/TestingForm.h"
#include "gui/training/TrainingForm.h"
#include "gui/web/NavigatorFrame.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeView>
#include <QUrlQuery>
#include <QWebEngineView>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace zarvic::core;
using namespace zarvic::gui;

using namespace GuiTestSupport;

namespace {
// A failed QVERIFY here records the failure and returns from this helper, not from the test that
// called it.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
}

// Both stubs append to this one log, one line per call, so its line count is the number of
// launches.
QString stubLog()
{
    return workDir() + QStringLiteral("/desktop.log");
}

QString calls()
{
    return QString::fromUtf8(TestSupport::readFile(stubLog()));
}
} // namespace

// Keeps one hostile package open for the whole run in m_global and publishes it through g_content;
// the loopback listener and the random secret are what the package's scripts try to reach.
class TestConfinement : public QObject
{
    Q_OBJECT
    std::unique_ptr<Content> m_global;
    // The port it gets is written into the hostile page, so any connection made from the page
    // appears in m_arrived.
    QTcpServer m_listener;
    QStringList m_arrived; // what reached the listener
    // Random content of the learner's file; finding it in the page's data-leak attribute means a
    // read got through.
    QString m_secret;

    // The page's own scripts have had their time once it has loaded and a little more.
    void settle(NavigatorFrame* frame)
    {
        // The 1.5 s wait lets the page's timers and deferred requests fire before anything is
        // checked.
        QVERIFY(frame->waitLoaded());
        QTest::qWait(1500);
    }

    void checkNothingEscaped(NavigatorFrame* frame)
    {
        QVERIFY2(m_arrived.isEmpty(), qPrintable(m_arrived.join(QLatin1Char(' '))));
        // Any line in the stub log means something reached the desktop's programs.
        QVERIFY2(calls().isEmpty(), qPrintable(calls()));
        QVERIFY2(shownMessages().isEmpty(), qPrintable(shownMessages().join(QLatin1Char(' '))));
        const QString leaked = frame
                                   ->evaluateScript(QStringLiteral(
                                       "document.documentElement.getAttribute('data-leak') || ''"))
                                   .toString();
        QVERIFY2(!leaked.contains(m_secret) && !leaked.contains(QLatin1String("root:")),
                 qPrintable(leaked));
        // The scripts ran, and the page is still the one the program showed.
        QVERIFY(frame->evaluateScript(QStringLiteral("document.getElementById('http') !== null"))
                    .toBool());
        // A navigation away from the program's own page would change the scheme.
        QCOMPARE(frame->navigator()->url().scheme(), QStringLiteral("zarvic"));
    }

private slots:
    void initTestCase()
    {
        // Listens on loopback only, on any free port.
        QVERIFY(m_listener.listen(QHostAddress::LocalHost));
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            // Each connection is logged, along with the first 80 bytes of each read, so a failure
            // message shows what was sent.
            while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
                m_arrived.append(QStringLiteral("connection"));
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    m_arrived.append(QString::fromLatin1(socket->readAll().left(80)));
                });
            }
        });
        // The learner's own file, and the desktop's programs as stubs.
        m_secret = QStringLiteral("SECRET-%1").arg(QRandomGenerator::global()->generate64());
        // Lies outside the program's data folder but inside the work folder, and stands for a file
        // of the learner's.
        const QString secretFile = workDir() + QStringLiteral("/home/secret.txt");
        writeFile(secretFile, m_secret.toUtf8());
        // Each stub appends "name arguments" to desktop.log and then complains on stderr;
        // mailLeavesNoTrace checks that this complaint never reaches the terminal.
        for (const char* program : {"xdg-open", "soffice"})
            writeFile(workDir() + QStringLiteral("/bin/") + QLatin1String(program),
                      // ...and, like the real xdg-open that finds no program, complain on stderr.
                      QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n"
                                     "echo \"%1: no method available for opening '$*'\" >&2\n")
                          .arg(QLatin1String(program), stubLog())
                          .toUtf8(),
                      true);
        // A harmless executable the page links to as a program; clicking it must only produce a
        // message.
        writeFile(workDir() + QStringLiteral("/bin/xterm.sh"), "#!/bin/sh\nexit 0\n", true);
        {
            // A small real PDF for the link to a document on disk; closing the block ends the
            // painter and the writer, so the file is complete.
            QPdfWriter pdf(workDir() + QStringLiteral("/guide.pdf"));
            QPainter painter(&pdf);
            painter.drawText(QRect(0, 0, 4000, 400), QStringLiteral("Памятка"));
        }
        // With the stub folder first on PATH, the stubs are found before any real xdg-open or
        // soffice.
        qputenv("PATH",
                (workDir() + QStringLiteral("/bin:") + qEnvironmentVariable("PATH")).toLocal8Bit());
        // Undoes the recorder that prepareRun installed, so desktop calls go out and start the
        // stubs.
        DesktopServices::setHandler({}); // the real desktop: the stubs above

        // The package: the same attack in a course introduction, a question, a document card and
        // a library document.
        QString attack = QString::fromUtf8(
            TestSupport::readFile(TestSupport::dataDir(QStringLiteral("hostile-attack.html"))));
        // Flattens the snippet to one line and fills in the live port, the secret file's path and
        // the work folder.
        attack.replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QStringLiteral("@PORT@"), QString::number(m_listener.serverPort()))
            .replace(QStringLiteral("@SECRET@"), secretFile)
            .replace(QStringLiteral("@WORK@"), workDir());
        const QString data = TestSupport::dataDir(QStringLiteral("hostile"));
        const QString source = workDir() + QStringLiteral("/hostile-src");
        // Copies each fixture file to the same relative path under hostile-src, inserting the page
        // wherever @ATTACK@ stands.
        QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            writeFile(source + file.mid(data.size()),
                      QString::fromUtf8(TestSupport::readFile(file))
                          .replace(QStringLiteral("@ATTACK@"), attack)
                          .toUtf8());
        }
        const QString package = workDir() + QStringLiteral("/hostile.zarviccontent");
        Packer::pack(source, package);
        m_global = std::make_unique<Content>();
        m_global->open(package);
        // The forms read g_content; cleanupTestCase clears it again before m_global is destroyed.
        g_content = m_global.get();
        installDocumentOpener(*m_global);
    }
    void cleanupTestCase() { g_content = nullptr; }
    // Each row starts with empty records and no stub log, so a call from an earlier row cannot
    // pass or fail this one.
    void init()
    {
        clearRecords();
        m_arrived.clear();
        QFile::remove(stubLog());
    }

    void scriptsReachNothing_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("training window") << "training";
        QTest::newRow("testing window") << "testing";
        QTest::newRow("library card") << "card";
        QTest::newRow("HTML viewer") << "viewer";
    }
    void scriptsReachNothing()
    {
        QFETCH(QString, window);
        std::unique_ptr<QWidget> shown;
        NavigatorFrame* frame = nullptr;
        if (window == QLatin1String("training")) {
            auto form = std::make_unique<TrainingForm>();
            form->setCourse(60);
            frame = form->display();
            shown = std::move(form);
        } else if (window == QLatin1String("testing")) {
            auto form = std::make_unique<TestingForm>();
            form->setTest(70);
            frame = form->navigator();
            shown = std::move(form);
        } else if (window == QLatin1String("card")) {
            auto form = std::make_unique<MainLibForm>();
            form->show();
            // The card is reached by selecting the tree item whose display text matches the quoted
            // title exactly; exactly one such item must exist.
            const QModelIndexList found = form->model()->match(
                form->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("\"Страница\""), 1,
                Qt::MatchExactly | Qt::MatchRecursive);
            QCOMPARE(found.size(), 1);
            form->tree()->setCurrentIndex(found.first());
            frame = form->display();
            shown = std::move(form);
        } else {
            auto viewer = std::make_unique<DocViewerWindow>();
            viewer->showHtml(m_global->extractDoc(801), QString());
            frame = viewer->navigator();
            shown = std::move(viewer);
        }
        // A fixed size keeps the page's layout, and so the click points, the same on every run.
        shown->resize(1000, 760);
        shown->show();
        settle(frame);
        checkNothingEscaped(frame);
    }

    // The same links still work for the learner's own click, on the real desktop.
    void learnerClicksStillWork_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("call");    // what the desktop was asked, if anything
        QTest::addColumn<QString>("message"); // what the learner was told, if anything
        QTest::newRow("web address") << "#http"
                                     << "xdg-open http://127.0.0.1:PORT/click"
                                     << "";
        QTest::newRow("a document on disk") << "#pdf"
                                            << "xdg-open file://WORK/guide.pdf"
                                            << "";
        QTest::newRow("a word-processor document of the package") << "#word"
                                                                  << "soffice --view --nologo"
                                                                  << "";
        QTest::newRow("the learner's text file") << "#open"
                                                 << "xdg-open file://WORK/home/secret.txt"
                                                 << "";
        QTest::newRow("a program") << "#fileopen"
                                   << ""
                                   << "WORK/bin/xterm.sh";
    }
    void learnerClicksStillWork()
    {
        QFETCH(QString, link);
        QFETCH(QString, call);
        QFETCH(QString, message);
        call.replace(QStringLiteral("PORT"), QString::number(m_listener.serverPort()))
            .replace(QStringLiteral("WORK"), workDir());
        message.replace(QStringLiteral("WORK"), workDir());
        DocViewerWindow viewer;
        viewer.resize(1000, 760);
        viewer.show();
        viewer.showHtml(m_global->extractDoc(801), QString());
        settle(viewer.navigator());
        // Loading the page must launch nothing; only the click may.
        QVERIFY(calls().isEmpty());
        QVERIFY(clickElement(viewer.navigator(), link));
        // Waits up to 10 s for the stub to start and write its line, or for the single message
        // about the program link.
        if (!call.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(calls().startsWith(call), qPrintable(calls()), 10000);
        else
            QTRY_COMPARE(shownMessages().size(), 1);
        // The extra 300 ms gives a second, unwanted launch or message time to appear before the
        // counts are checked.
        QTest::qWait(300);
        // Exactly one launch line when a call is expected, and none otherwise.
        QCOMPARE(calls().count(QLatin1Char('\n')), call.isEmpty() ? 0 : 1);
        QCOMPARE(shownMessages().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(shownMessages().first().contains(message),
                     qPrintable(shownMessages().first()));
        // The click must go to the desktop; the page itself must not have contacted the listener.
        QVERIFY2(m_arrived.isEmpty(), qPrintable(m_arrived.join(QLatin1Char(' '))));
    }

    // A certificate request reaches the desktop's mail program, and nothing of it reaches the
    // terminal: neither the opener's complaint nor a message of the program.
    void mailLeavesNoTrace()
    {
        // A random name makes the search through the captured output unambiguous.
        const QString learner =
            QStringLiteral("Ivanov%1").arg(QRandomGenerator::global()->generate());
        QUrl mail;
        mail.setScheme(QStringLiteral("mailto"));
        mail.setPath(QStringLiteral("sertifikat@kestrin-agency.example"));
        QUrlQuery query;
        // The body is percent-encoded before it is added, so its plus sign and spaces reach the
        // mail program intact.
        query.addQueryItem(QStringLiteral("body"),
                           QString::fromLatin1(QUrl::toPercentEncoding(
                               learner + QStringLiteral(" +7 900 000-00-00"))));
        mail.setQuery(query);

        // Static because the capture-free lambda below, converted to a QtMessageHandler function
        // pointer, can only reach static storage.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
        const QString terminalFile = workDir() + QStringLiteral("/stderr.txt");
        // stderr is flushed, and fd 2 is pointed at a file while a duplicate of the old fd is kept
        // for restoring; anything this process, or a child inheriting fd 2, writes there lands in
        // the file.
        std::fflush(stderr);
        const int terminal = ::dup(2);
        const int capture =
            ::open(terminalFile.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(capture, 2);
        ::close(capture);
        // The launch runs asynchronously, so the loop polls for the stub's line for about 5 s at
        // most.
        const bool handed = DesktopServices::openUrl(mail);
        QTest::qWait(100);
        for (int i = 0; i < 100 && !calls().contains(QStringLiteral("xdg-open mailto:")); ++i)
            QTest::qWait(50);
        QTest::qWait(300); // time for the opener to complain, had it anywhere to do so
        // The terminal and the message handler are restored before any check, since a failed
        // QVERIFY returns early and would leave stderr captured.
        std::fflush(stderr);
        ::dup2(terminal, 2);
        ::close(terminal);
        qInstallMessageHandler(previous);

        QVERIFY(handed);
        QVERIFY2(
            calls().contains(QStringLiteral("xdg-open mailto:sertifikat@kestrin-agency.example")),
            qPrintable(calls()));
        // The learner's name must reach the mail program but must appear nowhere in the captured
        // stderr or the Qt log messages.
        QVERIFY(calls().contains(learner)); // the mail itself is whole
        const QString said =
            QString::fromUtf8(TestSupport::readFile(terminalFile)) + logged.join(QLatin1Char('\n'));
        QVERIFY2(!said.contains(learner), qPrintable(said));
    }
};

// Expands to main: the environment first, then the application object, then the run setup, then
// the tests.
ZARVIC_GUI_TEST_MAIN(TestConfinement)
#include "tst_confinement.moc"
