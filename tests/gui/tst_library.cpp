/*
 * Qt Test GUI tests for the library window, the document viewers and the fonts of every page.
 * initTestCase packs a library fixture (the copied test data plus a four-page PDF drawn here) into
 * a content package and opens it into the Content held by m_global. It publishes that Content
 * through g_content and swaps its document opener for a lambda that records each (file, type,
 * bookmark) triple in m_opened, so tests see what would be opened without any viewer starting.
 * init resets the GuiTestSupport records and m_opened before each test, and cleanupTestCase unsets
 * g_content. Tests drive MainLibForm's tree with keys, mouse and fastFind, then read the rendered
 * card or page through NavigatorFrame scripts.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/authoring/Packer.h"
#include "core/base/ZarvicError.h"
#include "core/html/BasicReportExpert.h"
#include "core/html/PageFonts.h"
#include "core/package/Content.h"
#include "core/text/IniFile.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/library/DocViewerWindow.h"
#include "gui/library/DocumentViewers.h"
#include "gui/library/MainLibForm.h"
#include "gui/library/PDFViewerWindow.h"
#include "gui/web/NavigatorFrame.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QTreeView>
#include <QWebEngineView>

using namespace zarvic::core;
using namespace zarvic::gui;

using namespace GuiTestSupport;

namespace {
// The library fixture with a real PDF of four pages written here.
QString packLibrary()
{
    // Every file under the fixture folder, subfolders included, goes into a fresh source folder
    // with its relative path kept: file.mid(data.size()) drops the data prefix, so data +
    // "/docs/a.htm" lands at source + "/docs/a.htm".
    const QString data = TestSupport::dataDir(QStringLiteral("library"));
    const QString source = workDir() + QStringLiteral("/library-src");
    QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = source + file.mid(data.size());
        // QFile::copy does not create missing folders, so the target's parent is made first;
        // QFile::copy also leaves an existing target untouched.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
    {
        // The braces end the QPainter and then the QPdfWriter before Packer::pack runs, so the PDF
        // is finished and on disk when the folder is packed.
        QPdfWriter pdf(source + QStringLiteral("/docs/702.pdf"));
        QPainter painter(&pdf);
        for (int page = 1; page <= 4; ++page) {
            // newPage is called only before pages 2 to 4, so the file has exactly four pages and
            // no blank first one; pdfAtItsPage relies on that count.
            if (page > 1)
                pdf.newPage();
            painter.drawText(QRect(0, 0, 4000, 400), QStringLiteral("Страница %1").arg(page));
        }
    }
    // The package written here is the file Content::open reads in initTestCase.
    const QString out = workDir() + QStringLiteral("/library.zarviccontent");
    Packer::pack(source, out);
    return out;
}

// Flattens the model depth-first into one line per item, reading only column 0 and prefixing one
// space per nesting level. A document under a category under the root therefore reads with two
// leading spaces, which is the shape treeOfCategories compares against.
QStringList captions(const QAbstractItemModel* model, const QModelIndex& parent = QModelIndex(),
                     int depth = 0)
{
    QStringList lines;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        lines.append(QString(depth, QLatin1Char(' ')) + index.data().toString());
        lines += captions(model, index, depth + 1);
    }
    return lines;
}
} // namespace

class TestLibrary : public QObject
{
    Q_OBJECT
    std::unique_ptr<Content> m_global;
    // Each entry is {file, type, bookmark} as handed to the document opener, so value(1) is the
    // type and value(2) the bookmark.
    QList<QStringList> m_opened;

private slots:
    void initTestCase()
    {
        m_global = std::make_unique<Content>();
        m_global->open(packLibrary());
        // Forms built in the tests find the package through this global; it must be set before any
        // MainLibForm is created.
        g_content = m_global.get();
        // Replacing the opener means opening a document only appends to m_opened, and the tests
        // count those entries.
        m_global->setDocumentOpener(
            [this](const QString& file, const QString& type, const QString& bookmark) {
                m_opened.append({file, type, bookmark});
            });
    }
    // m_global still owns the Content until the test object goes, so only the global pointer is
    // cleared here.
    void cleanupTestCase() { g_content = nullptr; }
    void init()
    {
        clearRecords();
        m_opened.clear();
    }

    void treeOfCategories()
    {
        // Besides the captions and the count words of each folder, the root must start expanded
        // while its first category stays collapsed.
        MainLibForm form;
        QCOMPARE(captions(form.model()),
                 QStringList({QStringLiteral("Библиотека"),
                              QStringLiteral(" Банковское право -- 5 документов"),
                              QStringLiteral("  \"Закон о банках\", Госдума"),
                              QStringLiteral("  \"Положение о кассе -- редакция 2\""),
                              QStringLiteral("  \"Памятка кассира\""),
                              QStringLiteral("  \"Письмо о редком слове Синхрофазотрон\""),
                              QStringLiteral("  \"Документ без файла\""),
                              QStringLiteral(" Пустая категория"),
                              QStringLiteral("Методички -- 1 документ"),
                              QStringLiteral(" \"Методичка по вкладам\""),
                              QStringLiteral("Письма -- 1 документ"),
                              QStringLiteral(" \"Письмо 12-Т\", Банк России")}));
        QVERIFY(form.tree()->isExpanded(form.model()->index(0, 0)));
        QVERIFY(!form.tree()->isExpanded(form.model()->index(0, 0, form.model()->index(0, 0))));
    }

    void cardAndReading()
    {
        MainLibForm form;
        form.show();
        // The open action follows the current item: it is disabled on the root and on a folder,
        // and enabled only once a document row is current.
        QVERIFY(!form.beginProcessAction()->isEnabled()); // the library root is focused
        const QModelIndex folder = form.model()->index(0, 0, form.model()->index(0, 0));
        const QModelIndex law = form.model()->index(0, 0, folder);
        form.tree()->setCurrentIndex(folder);
        QVERIFY(!form.beginProcessAction()->isEnabled());
        form.tree()->setCurrentIndex(law);
        QVERIFY(form.beginProcessAction()->isEnabled());
        // The card is built asynchronously, so the test waits for the load and then retries until
        // the line break from the description shows up.
        QVERIFY(form.display()->waitLoaded());
        QTRY_VERIFY(form.display()->getContents().contains(
            QStringLiteral("Первая строка<br>Вторая строка")));
        const QString card = form.display()->getContents();
        QVERIFY(card.contains(QStringLiteral("<h1>\"Закон о банках\", Госдума</h1>")));
        QVERIFY(card.contains(QStringLiteral("Дата актуализации: ")));
        form.beginProcessAction()->trigger();
        QCOMPARE(m_opened.size(), 1);
        // Opening from the card passes the document's type and an empty bookmark.
        QCOMPARE(m_opened.first().value(1), QStringLiteral("HTML"));
        QCOMPARE(m_opened.first().value(2), QString());
        // Enter and a double click on a document open it too; on a folder they do not.
        m_opened.clear();
        form.tree()->setFocus();
        // Return on the folder opens nothing and Return on the document opens it once, so exactly
        // one entry is recorded.
        for (const QModelIndex& index : {folder, law}) {
            form.tree()->setCurrentIndex(index);
            QTest::keyClick(form.tree(), Qt::Key_Return);
        }
        QCOMPARE(m_opened.size(), 1);
        form.tree()->expand(folder);
        // The folder is expanded so the document row has a visual rect; the press and release come
        // before the double click as a real click sequence would, and the double click adds the
        // second opening.
        const QPoint at = form.tree()->visualRect(law).center();
        QTest::mousePress(form.tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(form.tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(form.tree()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(m_opened.size(), 2);
        // A document whose file the package lacks says so instead of doing nothing.
        const QModelIndex noFile = form.model()->index(4, 0, folder);
        QCOMPARE(noFile.data().toString(), QStringLiteral("\"Документ без файла\""));
        form.tree()->setCurrentIndex(noFile);
        shownMessages().clear();
        form.beginProcessAction()->trigger();
        // The count stays at 2, so nothing was opened, and exactly one message explains why.
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY2(shownMessages().first().contains(QStringLiteral("его файла нет в этом пакете")),
                 qPrintable(shownMessages().first()));
        // The title of a document with "--" in its description breaks the line there.
        QVERIFY(MainLibForm::cardLines(m_global->getDoc(702)->data())
                    .contains(QStringLiteral("<h1>\"Положение о кассе <br> редакция 2\"</h1>")));
    }

    // Every page speaks in the program's fonts: the style sheet, the templates, the help pages
    // and the pages built here declare no other font, and the built ones render as meant (a
    // text document in a fixed-width font, the library card not in the browser's serif default).
    void pageFonts_data()
    {
        // Columns: the page as lines, the CSS selector of the element whose font is measured
        // (empty means only the declarations are checked), and whether that font must be
        // fixed-width.
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<QString>("measured");
        QTest::addColumn<bool>("monospace");
        // These resource pages are checked only for their declarations, so measured is empty and
        // monospace is unused.
        for (const char* name : {"COMMONCSS", "CPROGRESS", "TPROGRESS", "TESTCARD", "HELP0",
                                 "HELP1", "HELP2", "HELP3", "HELP4"})
            QTest::newRow(name) << QStringList{resourceText(QString::fromLatin1(name))} << ""
                                << false;
        QTest::newRow("library card")
            << MainLibForm::cardLines(m_global->getDoc(702)->data()) << "h1" << false;
        QTest::newRow("text document")
            << plainTextPage(QStringLiteral("Графа 1 | Графа 2\n-------+-------")) << "pre" << true;
    }
    void pageFonts()
    {
        QFETCH(QStringList, page);
        QFETCH(QString, measured);
        QFETCH(bool, monospace);
        // Each font-family value, captured up to the next ";" or "}" and trimmed, must be one of
        // the program's two font lists or "inherit".
        const QString html = page.join(QLatin1Char('\n'));
        const QStringList allowed = {QString::fromUtf8(PageFonts::text),
                                     QString::fromUtf8(PageFonts::monospace),
                                     QStringLiteral("inherit")};
        const QRegularExpression declaration(QStringLiteral("font-family\\s*:\\s*([^;}]+)"));
        int declared = 0;
        // declared counts matches, and the check after the loop requires at least one, so a page
        // with no font declaration at all fails.
        for (auto it = declaration.globalMatch(html); it.hasNext(); ++declared) {
            const QString value = it.next().captured(1).trimmed();
            QVERIFY2(allowed.contains(value), qPrintable(value));
        }
        QVERIFY(declared > 0);
        // Rows with no selector stop here without loading the page.
        if (measured.isEmpty())
            return;

        NavigatorFrame frame;
        frame.resize(800, 600);
        frame.show();
        frame.loadStrings(page);
        QVERIFY(frame.waitLoaded());
        // Widths of narrow and wide letters in the element's font, and of the wide ones in serif.
        const QVariantList widths =
            frame
                .evaluateScript(
                    QStringLiteral(
                        "(function(){var s=document.createElement('span');"
                        "document.querySelector('%1').appendChild(s);"
                        "s.textContent='iiiiiiiiii'; var narrow=s.getBoundingClientRect().width;"
                        "s.textContent='MMMMMMMMMM'; var wide=s.getBoundingClientRect().width;"
                        "s.style.fontFamily='serif'; var serif=s.getBoundingClientRect().width;"
                        "s.remove(); return [narrow, wide, serif];})()")
                        .arg(measured))
                .toList();
        QCOMPARE(widths.size(), 3);
        const double narrow = widths[0].toDouble();
        const double wide = widths[1].toDouble();
        const double serif = widths[2].toDouble();
        QVERIFY(narrow > 0);
        // In a fixed-width font ten i's and ten M's are the same width within half a pixel; in a
        // proportional one they differ, so the comparison must agree with the monospace column.
        QCOMPARE(qAbs(wide - narrow) < 0.5, monospace);
        // Differing from the serif width shows the element is not in the browser's serif default.
        QVERIFY2(qAbs(wide - serif) >= 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(wide).arg(serif)));
    }

    // Each kind of document has its icon, one icon shared by every document of the kind; a
    // document without a full name goes by its short name in the tree, the card and the search.
    void iconsAndNames()
    {
        MainLibForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // indexBelow visits only visible rows, so each index is expanded before moving on and its
        // children come next; icons and names are keyed by document id.
        QMap<int, QIcon> icons;
        QMap<int, QString> texts;
        for (QModelIndex index = form.model()->index(0, 0); index.isValid();
             index = form.tree()->indexBelow(index)) {
            form.tree()->expand(index);
            if (index.data(ItemTreeModel::KindRole).toInt() == MainLibForm::kindDocument) {
                const int id = index.data(ItemTreeModel::IdRole).toInt();
                icons[id] = index.data(Qt::DecorationRole).value<QIcon>();
                texts[id] = index.data().toString();
            }
        }
        // Seven documents in all, matching the ids grouped below.
        QCOMPARE(icons.size(), 7);
        // 701, 706: HTML; 702: PDF; 703: TXT; 704: RTF, 707: DOC; 705: no file.
        const QList<QList<int>> kinds = {{701, 706}, {702}, {703}, {704, 707}, {705}};
        QSet<qint64> seen;
        for (const QList<int>& kind : kinds) {
            // Equal cache keys across the ids of one kind show they share a single QIcon; the seen
            // set makes every kind's key distinct from the other kinds'.
            const qint64 key = icons[kind.first()].cacheKey();
            QVERIFY(!icons[kind.first()].isNull());
            // A non-null 16x16 pixmap shows the icon really draws at tree size, not only that the
            // QIcon object exists.
            QVERIFY(!icons[kind.first()].pixmap(16, 16).isNull());
            for (int id : kind)
                QCOMPARE(icons[id].cacheKey(), key); // the same icon, not a copy of its pictures
            QVERIFY2(!seen.contains(key), qPrintable(QString::number(kind.first())));
            seen.insert(key);
        }

        const QString letter = QStringLiteral("\"Письмо 12-Т\", Банк России");
        QCOMPARE(texts[707], letter);
        // Typing "12-" into the quick search and pressing Return selects document 707, whose
        // caption is the short name.
        QTest::keyClicks(form.fastFindEdit(), QStringLiteral("12-"));
        QTest::keyClick(form.fastFindEdit(), Qt::Key_Return);
        QCOMPARE(form.tree()->currentIndex().data().toString(), letter);
        QVERIFY(form.display()->waitLoaded());
        QTRY_VERIFY(form.display()->getContents().contains(QStringLiteral("<h1>") + letter));
        QCOMPARE(form.tree()->currentIndex().data().toString(), letter); // the card changed nothing
    }

    void fastFind()
    {
        MainLibForm form;
        form.show();
        // A document inside a collapsed folder is found and its folder expanded.
        form.fastFind(QStringLiteral("синхрофазотрон"));
        QCOMPARE(form.tree()->currentIndex().data().toString(),
                 QStringLiteral("\"Письмо о редком слове Синхрофазотрон\""));
        QVERIFY(form.tree()->isExpanded(form.tree()->currentIndex().parent()));
        QVERIFY(shownMessages().isEmpty());
        // Nothing after it: the search offers to restart from the top; "Да" finds it again from
        // there.
        queueAnswer(mrYes);
        form.fastFind(QStringLiteral("синхрофазотрон"));
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY(shownMessages().first().endsWith(
            QStringLiteral("Текст не найден. Возобновить поиск с начала списка?")));
        QCOMPARE(form.tree()->currentIndex().data().toString(),
                 QStringLiteral("\"Письмо о редком слове Синхрофазотрон\""));
        // The root's own caption is never found; each "Да" asks again until "Нет".
        clearRecords();
        queueAnswer(mrYes);
        queueAnswer(mrNo);
        form.fastFind(QStringLiteral("Библиотека"));
        QCOMPARE(shownMessages().size(), 2);
        // Folder captions include their count words.
        form.fastFind(QStringLiteral("1 документ"));
        QCOMPARE(form.tree()->currentIndex().data().toString(),
                 QStringLiteral("Методички -- 1 документ"));
    }

    // The tree takes the window's height; the card keeps what it needs when the window grows.
    void treeTakesTheHeight()
    {
        // Without a saved settings file the splitter starts from its defaults rather than from a
        // height stored by an earlier test.
        QFile::remove(AbstractForm::settingsFileName());
        MainLibForm form;
        form.resize(1000, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* splitter = form.findChild<QSplitter*>();
        // Index 0 is the tree and index 1 the card; the layout settles asynchronously, hence the
        // retrying check.
        QTRY_VERIFY(splitter->sizes().value(0) > splitter->sizes().value(1));
        const QList<int> before = splitter->sizes();
        form.resize(1000, 1000);
        // The window grows by 300 pixels; the tree gains more than 200 of them while the card
        // keeps its exact height.
        QTRY_VERIFY(splitter->sizes().value(0) > before.value(0) + 200);
        QCOMPARE(splitter->sizes().value(1), before.value(1));
    }

    void treeHeightIsKept()
    {
        {
            MainLibForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.resize(800, 700);
            QTRY_VERIFY(form.findChild<QSplitter*>()->height() > 500);
            auto* splitter = form.findChild<QSplitter*>();
            // The sizes add up to the splitter height minus the handle, so the splitter can keep
            // 333 exactly without redistributing.
            splitter->setSizes({333, splitter->height() - splitter->handleWidth() - 333});
            QCOMPARE(form.findChild<QSplitter*>()->sizes().value(0), 333);
        }
        // The section keeps the name the files of earlier versions use.
        const IniFile settings = IniFile::load(AbstractForm::settingsFileName());
        QVERIFY(!settings.keys(QStringLiteral("TMainLibForm")).isEmpty());
        QVERIFY(settings.keys(QStringLiteral("MainLibForm")).isEmpty());
        MainLibForm again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // A new form restores the tree height from the saved section.
        QTRY_COMPARE(again.findChild<QSplitter*>()->sizes().value(0), 333);
    }

    void htmlDocumentAtItsBookmark()
    {
        // extractDoc returns the path of document 701's file; the viewer prepares that same file,
        // which is read back below.
        const QString file = m_global->extractDoc(701);
        DocViewerWindow viewer;
        viewer.resize(800, 600);
        viewer.show();
        viewer.showHtml(file, QStringLiteral("part2"));
        QVERIFY(viewer.navigator()->waitLoaded());
        // A scroll position past 1000 pixels shows the viewer moved to the bookmark, not just
        // loaded the top of the page.
        QTRY_VERIFY(viewer.navigator()->evaluateScript(QStringLiteral("window.scrollY")).toInt() >
                    1000);
        // The page got the style sheet and its picture points at the extracted image.
        const QByteArray prepared = TestSupport::readFile(file);
        // The prepared file starts with the UTF-8 byte order mark.
        QVERIFY(prepared.startsWith("\xEF\xBB\xBF"));
        QVERIFY(prepared.contains(".marker-Blue"));
        QVERIFY(prepared.contains(
            QUrl::fromLocalFile(m_global->imagesDir + QStringLiteral("/Image/scheme.gif"))
                .toString(QUrl::FullyEncoded)
                .toUtf8()));
        // A loaded image reports its natural width, here 1 pixel, while one that failed to load
        // reports 0.
        QTRY_VERIFY(
            viewer.navigator()
                ->evaluateScript(QStringLiteral("document.getElementById('pic').naturalWidth"))
                .toInt() == 1);
        // A doc:// link inside the document opens that document at its bookmark.
        QVERIFY(clickElement(viewer.navigator(), QStringLiteral("#other")));
        // The click reaches the program asynchronously through the page, hence the retrying
        // compare.
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().value(1), QStringLiteral("HTML"));
        QCOMPARE(m_opened.first().value(2), QStringLiteral("top"));
    }

    void pdfAtItsPage_data()
    {
        // The bookmark text and the zero-based page expected: "3" gives index 2, an empty or
        // non-numeric bookmark gives the first page, and "12" past the four pages gives the last
        // one, index 3.
        QTest::addColumn<QString>("bookmark");
        QTest::addColumn<int>("page");
        QTest::newRow("page 3") << "3" << 2;
        QTest::newRow("no page") << "" << 0;
        QTest::newRow("a word") << "intro" << 0;
        QTest::newRow("past the end") << "12" << 3;
    }
    void pdfAtItsPage()
    {
        QFETCH(QString, bookmark);
        QFETCH(int, page);
        const QString file = m_global->extractDoc(702);
        // The extracted file is named with an upper-case extension.
        QVERIFY(file.endsWith(QStringLiteral(".PDF")));
        PDFViewerWindow viewer;
        viewer.showPDF(file, bookmark);
        viewer.show();
        QCOMPARE(viewer.currentPage(), page);
    }

    void brokenPdfGetsAMessage()
    {
        const QString broken = workDir() + QStringLiteral("/broken.pdf");
        // The file starts like a PDF but holds nothing else, so showPDF must throw rather than
        // show an empty viewer.
        TestSupport::writeFile(broken, "%PDF-1.4 this is not really a PDF");
        PDFViewerWindow viewer;
        QVERIFY_THROWS_EXCEPTION(ZarvicError, viewer.showPDF(broken, QStringLiteral("1")));
    }

    void wordProcessorDocuments()
    {
        // The outside viewer gets the file; when nothing can open it, the error names the file.
        const QString rtf = m_global->extractDoc(704);
        // The file is handed to the desktop, and the one recorded request ends with its path.
        showWordDocument(rtf, QString());
        QCOMPARE(desktopRequests().size(), 1);
        QVERIFY(desktopRequests().first().endsWith(rtf));
        // A handler that always refuses stands for a desktop with nothing able to open the file.
        DesktopServices::setHandler([](const QString&) { return false; });
        try {
            showWordDocument(rtf, QString());
            QFAIL("no error when nothing can open the file");
        } catch (const ZarvicError& e) {
            // The message starts with the file's path and continues on a new line with the
            // possible reason.
            QVERIFY(e.message().startsWith(QStringLiteral("Не могу открыть файл ") + rtf +
                                           QStringLiteral("\r\nВозможная причина: ")));
        }
        // prepareRun is called again because the desktop handler was replaced above.
        GuiTestSupport::prepareRun();
    }
};

ZARVIC_GUI_TEST_MAIN(TestLibrary)
#include "tst_library.moc"
