/*
 * Tests for how NavigatorFrame treats each kind of link and for the ContentScheme helpers that
 * prepare and serve pages. initTestCase creates one frame, writes the files the links page points
 * at and loads that page from test data with @WORK@ replaced by the work folder. The frame's
 * docLinkActivated and linkActivated signals append to m_docs and m_navigations, while desktop
 * requests and shown messages come from the GuiTestSupport records; init resets all of them before
 * each test. Data-driven tests click an element by id and compare which records changed. Later
 * tests build their own frames for timing and large pages, and the static ContentScheme functions
 * are checked directly on bytes and URLs.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "gui/web/ContentScheme.h"
#include "gui/web/NavigatorFrame.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace zarvic::gui;

using namespace GuiTestSupport;

namespace {
// A page with a link of every kind the program handles, pointing at files of the work folder.
QString linksPage()
{
    // The placeholder is replaced so every file link resolves to the files initTestCase writes
    // into the work folder.
    return QString::fromUtf8(
               TestSupport::readFile(TestSupport::dataDir(QStringLiteral("pages/links.html"))))
        .replace(QStringLiteral("@WORK@"), workDir());
}

// Creates the parent folders and truncates any earlier file; the executable flag adds the owner's
// execute bit, which is what separates tool.sh from tool.pdf with the same script text.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}
} // namespace

class TestNavigator : public QObject
{
    Q_OBJECT
    std::unique_ptr<NavigatorFrame> m_frame;
    // Each entry is the document id and anchor a doc link reported, -1 when the id is not a
    // number.
    QList<QPair<int, QString>> m_docs;
    QStringList m_navigations;

    // A learner's click on the element with that id.
    void click(const QString& id) { QVERIFY(clickElement(m_frame.get(), QLatin1Char('#') + id)); }

private slots:
    void initTestCase()
    {
        // The frame lives through the whole test case, so every test clicks on the same loaded
        // page.
        m_frame = std::make_unique<NavigatorFrame>();
        m_frame->resize(800, 600);
        m_frame->show();
        connect(m_frame.get(), &NavigatorFrame::docLinkActivated, this,
                [this](int id, const QString& anchor) {
                    m_docs.append({id, anchor});
                });
        connect(m_frame.get(), &NavigatorFrame::linkActivated, this,
                [this](const QString& url) { m_navigations.append(url); });
        // Names with spaces check that link paths are decoded; the folder, the executable script,
        // the renamed script and the desktop entry are the targets refusedLinks expects to be
        // turned down.
        writeFile(workDir() + QStringLiteral("/some file.txt"), "text");
        writeFile(workDir() + QStringLiteral("/x y.txt"), "text");
        writeFile(workDir() + QStringLiteral("/dir/My File.pdf"), "%PDF-1.4\n");
        writeFile(workDir() + QStringLiteral("/tool.sh"), "#!/bin/sh\necho hi\n", true);
        writeFile(workDir() + QStringLiteral("/tool.pdf"), "#!/bin/sh\necho hi\n");
        writeFile(workDir() + QStringLiteral("/run.desktop"),
                  "[Desktop Entry]\nType=Application\nExec=xterm\n");
        m_frame->loadHtml(linksPage());
        QVERIFY(m_frame->waitLoaded());
        // The bridge is up once a link reaches the program.
        QTRY_VERIFY_WITH_TIMEOUT((click(QStringLiteral("doc3")), !m_docs.isEmpty()), 10000);
        // Retries may have sent several clicks; waiting lets them all arrive before init clears
        // the records, so none are counted by the first test.
        QTest::qWait(500); // clicks still on their way
    }

    void init()
    {
        clearRecords();
        m_docs.clear();
        m_navigations.clear();
    }

    void docLinks_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("docId");
        QTest::addColumn<QString>("anchor");
        // doc1 has no slash between id and bookmark and doc2 has one; the id is parsed either way.
        // A click on an element inside a link is reported for the enclosing link.
        QTest::newRow("no slash, bookmark") << "doc1" << 15813 << "part2";
        QTest::newRow("slash, bookmark") << "doc2" << 15 << "art3";
        QTest::newRow("slash, no bookmark") << "doc3" << 15 << "";
        QTest::newRow("not a number") << "doc4" << -1 << "";
        QTest::newRow("click on a child of the link") << "inner" << 77 << "inner";
    }
    void docLinks()
    {
        QFETCH(QString, id);
        QFETCH(int, docId);
        QFETCH(QString, anchor);
        click(id);
        QTRY_COMPARE(m_docs.size(), 1);
        QCOMPARE(m_docs.first(), qMakePair(docId, anchor));
        // The page's scheme is still zarvic, so a doc link is reported without navigating the
        // frame away.
        QCOMPARE(m_frame->navigator()->url().scheme(), QStringLiteral("zarvic")); // the page stays
    }

    void otherLinks_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("desktop");
        QTest::addColumn<QStringList>("navigations");
        // Plain http goes to the desktop with a "url:" prefix, while https and step links are
        // reported through linkActivated; a link asking for a new window is refused and its
        // address handed to the desktop.
        QTest::newRow("http") << "http" << QStringList{"url:http://example.org/x?a=1"}
                              << QStringList{};
        QTest::newRow("https goes to OnNavigate")
            << "https" << QStringList{} << QStringList{"https://example.org/y"};
        const QString work = QStringLiteral("url:file://") + workDir();
        QTest::newRow("file") << "file" << QStringList{work + "/some file.txt"} << QStringList{};
        QTest::newRow("open") << "open" << QStringList{work + "/x y.txt"} << QStringList{};
        QTest::newRow("localfile")
            << "local" << QStringList{work + "/dir/My File.pdf"} << QStringList{};
        QTest::newRow("step") << "step" << QStringList{} << QStringList{"step://3"};
        QTest::newRow("new window refused, address to the browser")
            << "blank" << QStringList{"url:http://example.org/new"} << QStringList{};
    }
    void otherLinks()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, desktop);
        QFETCH(QStringList, navigations);
        click(id);
        // The test waits until either record changes, then 100 ms more so an extra, unexpected
        // request also shows in the exact comparisons below.
        QTRY_VERIFY(desktopRequests().size() + m_navigations.size() >= 1);
        QTest::qWait(100);
        QCOMPARE(desktopRequests(), desktop);
        QCOMPARE(m_navigations, navigations);
        QVERIFY(m_docs.isEmpty());
    }

    void refusedLinks_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message"); // the file the learner is told about, if any
        // An empty message means the link is refused with nothing shown to the learner.
        QTest::newRow("javascript") << "js"
                                    << "";
        QTest::newRow("drive letter") << "drive"
                                      << "";
        QTest::newRow("executable script") << "program"
                                           << "tool.sh";
        QTest::newRow("script named as a document") << "renamed"
                                                    << "tool.pdf";
        QTest::newRow("folder") << "folder"
                                << "dir";
        QTest::newRow("desktop entry") << "entry"
                                       << "run.desktop";
    }
    void refusedLinks()
    {
        QFETCH(QString, id);
        QFETCH(QString, message);
        click(id);
        if (!message.isEmpty())
            QTRY_COMPARE(shownMessages().size(), 1);
        // Nothing is expected to arrive, so the test waits a fixed time before checking that no
        // request or navigation was recorded.
        QTest::qWait(300);
        QVERIFY(desktopRequests().isEmpty());
        QVERIFY(m_navigations.isEmpty());
        QVERIFY(!m_frame->navigator()->title().contains(QLatin1String("hacked")));
        if (!message.isEmpty()) {
            QVERIFY2(shownMessages().first().contains(
                         QStringLiteral("программа открывает только документы")),
                     qPrintable(shownMessages().first()));
            // The message names the refused file by its full path in the work folder.
            QVERIFY(shownMessages().first().contains(workDir() + QLatin1Char('/') + message));
        } else {
            QVERIFY(shownMessages().isEmpty());
        }
    }

    void keyboardActivatesLinks()
    {
        m_frame->navigator()->setFocus();
        // The link is focused by script and Return goes to the view's focus proxy, which is the
        // widget that receives keys for a QWebEngineView.
        m_frame->evaluateScript(QStringLiteral("document.getElementById('doc2').focus()"));
        QTest::keyClick(m_frame->navigator()->focusProxy(), Qt::Key_Return);
        QTRY_COMPARE(m_docs.size(), 1);
        QCOMPARE(m_docs.first(), qMakePair(15, QStringLiteral("art3")));
    }

    void anchorScrolls()
    {
        // Scrolling back to the top undoes what earlier tests left, so the jump past 1000 pixels
        // comes from the anchor click, which reports no navigation.
        QCOMPARE(
            m_frame->evaluateScript(QStringLiteral("window.scrollTo(0,0); window.scrollY")).toInt(),
            0);
        click(QStringLiteral("anchor"));
        QTRY_VERIFY(m_frame->evaluateScript(QStringLiteral("window.scrollY")).toInt() > 1000);
        QVERIFY(m_navigations.isEmpty());
    }

    void scriptNavigationAndWindows()
    {
        // The learner's double click runs the page's handler, which navigates: refused, unreported.
        QVERIFY(clickElement(m_frame.get(), QStringLiteral("#dbl"), QString(), true));
        // window.open and reload are started by script, not by a click; after the wait nothing was
        // reported, the scheme is still zarvic and the part2 element still exists, so the page was
        // not replaced.
        m_frame->navigator()->page()->runJavaScript(
            QStringLiteral("window.open('http://example.org/popup')"));
        m_frame->navigator()->page()->runJavaScript(QStringLiteral("location.reload()"));
        QTest::qWait(500);
        QVERIFY(m_navigations.isEmpty());
        QVERIFY(desktopRequests().isEmpty());
        QCOMPARE(m_frame->navigator()->url().scheme(), QStringLiteral("zarvic"));
        QVERIFY(m_frame->evaluateScript(QStringLiteral("document.getElementById('part2') !== null"))
                    .toBool());
    }

    void linksInsideFrames()
    {
        // The third argument names the frame element whose document holds the link to click.
        QVERIFY(clickElement(m_frame.get(), QStringLiteral("#inframe"), QStringLiteral("#frame")));
        QTRY_COMPARE(m_docs.size(), 1);
        QCOMPARE(m_docs.first(), qMakePair(99, QStringLiteral("x")));
    }

    // A page that keeps the browser busy answers after the waiting call has given up: the late
    // answer must find nothing of that call (AddressSanitizer checks this in the sanitizer run).
    void lateAnswersTouchNothing()
    {
        NavigatorFrame frame;
        frame.loadHtml(QStringLiteral("<html><body><p id='p'>x</p></body></html>"));
        QVERIFY(frame.waitLoaded());
        // The busy loop blocks the page for 1500 ms, so evaluateScript with a 200 ms limit gives
        // up and returns an invalid QVariant.
        frame.navigator()->page()->runJavaScript(
            QStringLiteral("var t = Date.now(); while (Date.now() - t < 1500) {}"));
        QVERIFY(
            !frame.evaluateScript(QStringLiteral("document.getElementById('p').textContent"), 200)
                 .isValid());
        // getContents returns only after the busy spell, and the asynchronous evaluate below still
        // delivers its value to the callback.
        QVERIFY(frame.getContents().contains(
            QLatin1String("<p id=\"p\">x</p>"))); // after the busy spell
        int late = 0;
        frame.evaluate(QStringLiteral("1 + 1"),
                       [&late](const QVariant& value) { late = value.toInt(); });
        QTRY_COMPARE(late, 2);
        // A window gone before its answer arrives gets no call.
        bool called = false;
        {
            // The frame is destroyed while its page is busy for 300 ms, and the 600 ms wait leaves
            // time for the answer that must not reach the callback.
            NavigatorFrame gone;
            gone.loadHtml(QStringLiteral("<html><body>y</body></html>"));
            QVERIFY(gone.waitLoaded());
            gone.navigator()->page()->runJavaScript(
                QStringLiteral("var t = Date.now(); while (Date.now() - t < 300) {}"));
            gone.evaluate(QStringLiteral("1"), [&called](const QVariant&) { called = true; });
        }
        QTest::qWait(600);
        QVERIFY(!called);
    }

    void largePagesLoad()
    {
        NavigatorFrame frame;
        QString big = QStringLiteral("<html><body><p id='end'>");
        // The sentence has 23 characters, 19 of them Cyrillic, so 150000 repeats give 3450000
        // characters and 42 * 150000 = 6300000 UTF-8 bytes, above the 3 MiB checked below.
        big += QStringLiteral("Длинная строка текста. ").repeated(150000);
        big += QStringLiteral("</p></body></html>");
        QVERIFY(big.toUtf8().size() > 3 * 1024 * 1024);
        frame.loadHtml(big);
        // timeBound scales the 60-second allowance for loading a page this size.
        QVERIFY(frame.waitLoaded(int(TestSupport::timeBound(60000))));
        QVERIFY(
            frame
                .evaluateScript(QStringLiteral("document.getElementById('end').textContent.length"))
                .toInt() > 3000000);
    }

    // The policy goes before anything that can load or run, and the document type stays first.
    void policyComesFirst_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QByteArray>("before"); // what stays in front of the policy
        QTest::newRow("doctype") << QByteArray("<!DOCTYPE html><html><script>x()</script>")
                                 << QByteArray("<!DOCTYPE html>");
        QTest::newRow("mark, comment, doctype")
            << QByteArray("\xEF\xBB\xBF <!-- a > b --><!DOCTYPE html>\n<p>x")
            << QByteArray("\xEF\xBB\xBF <!-- a > b --><!DOCTYPE html>\n");
        QTest::newRow("bare fragment") << QByteArray("<script>x()</script>") << QByteArray();
        // With the comment unclosed nothing is kept in front, so the policy precedes the script
        // inside it.
        QTest::newRow("unclosed comment")
            << QByteArray("<!-- <script>x()</script>") << QByteArray();
        // A UTF-16 page with its byte order mark is served starting with the UTF-8 mark, and the
        // policy follows right after it.
        QTest::newRow("UTF-16 page")
            << QByteArray("\xFF\xFE<\0p\0>\0") << QByteArray("\xEF\xBB\xBF");
    }
    void policyComesFirst()
    {
        QFETCH(QByteArray, html);
        QFETCH(QByteArray, before);
        const QByteArray served = ContentScheme::withContentPolicy(html);
        const QByteArray meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                                ContentScheme::contentSecurityPolicy() + "\">";
        // Whatever is kept in front must be copied byte for byte, and the policy meta tag must
        // come directly after it.
        QCOMPARE(served.left(before.size()), before);
        QCOMPARE(served.mid(before.size(), meta.size()), meta);
        QVERIFY(ContentScheme::contentSecurityPolicy().contains("connect-src 'none'"));
    }

    void imagesFolderOnly()
    {
        // link.txt is a symbolic link inside the images folder that points at a file outside it.
        const QString images = workDir() + QStringLiteral("/images");
        writeFile(images + QStringLiteral("/Image/a b.gif"), "GIF89a");
        writeFile(workDir() + QStringLiteral("/outside.txt"), "secret");
        QVERIFY(QFile::link(workDir() + QStringLiteral("/outside.txt"),
                            images + QStringLiteral("/link.txt")));
        auto resolve = [&](const QString& url) {
            return ContentScheme::resolveContentFile(QUrl(url), images);
        };
        // An empty result means refused: the escaped path is decoded and found, while escaped ".."
        // segments, a link leading outside, the folder itself and any host other than content are
        // all refused.
        QCOMPARE(resolve(QStringLiteral("zarvic://content/Image/a%20b.gif")),
                 images + QStringLiteral("/Image/a b.gif"));
        QCOMPARE(resolve(QStringLiteral("zarvic://content/Image/%2E%2E/%2E%2E/outside.txt")),
                 QString());
        QCOMPARE(resolve(QStringLiteral("zarvic://content/link.txt")), QString());
        QCOMPARE(resolve(QStringLiteral("zarvic://content/Image")), QString());
        QCOMPARE(resolve(QStringLiteral("zarvic://other/Image/a%20b.gif")), QString());
        // pages point at the images folder with file addresses; they are served as content ones.
        const QByteArray page =
            "<img src=\"" +
            QUrl::fromLocalFile(images + QStringLiteral("/Image/a b.gif")).toEncoded() +
            "\"><img src=\"file:///" + images.toUtf8() + "x/y.gif\">";
        // File addresses inside the images folder are rewritten to content addresses; images +
        // "x/y.gif" lies in a sibling folder whose name merely starts with the images path, so it
        // stays as written.
        const QByteArray served = ContentScheme::servedHtml(page, images);
        QVERIFY2(served.contains("<img src=\"zarvic://content/Image/a%20b.gif\">"),
                 served.constData());
        QVERIFY2(served.contains(images.toUtf8() + "x/y.gif"),
                 served.constData()); // another folder
        // A file address and a WebSocket address are both refused by requestAllowed.
        QVERIFY(!ContentScheme::requestAllowed(
            QUrl::fromLocalFile(images + QStringLiteral("/Image/a b.gif")), true));
        QVERIFY(!ContentScheme::requestAllowed(QUrl(QStringLiteral("ws://127.0.0.1:1/")), false));
    }

    void localFilePaths_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");
        // Backslashes become slashes and escapes are decoded, while a drive-letter path or a
        // relative one gives an empty result.
        QTest::newRow("posix") << "localfile:///tmp/a.pdf"
                               << "/tmp/a.pdf";
        QTest::newRow("mixed slashes and escapes") << "fileopen://\\tmp/My%20Dir\\b.doc"
                                                   << "/tmp/My Dir/b.doc";
        QTest::newRow("drive letter") << "localfile:///C:/x.pdf"
                                      << "";
        QTest::newRow("relative") << "localfile:a.pdf"
                                  << "";
    }
    void localFilePaths()
    {
        QFETCH(QString, url);
        QFETCH(QString, path);
        QCOMPARE(localFileLinkPath(url), path);
    }
};

ZARVIC_GUI_TEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
