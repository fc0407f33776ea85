/*
 * Tests printing from the viewer and training windows. A long HTML page is saved through Ctrl+S or
 * printed to PDF, and the file is read back with QPdfDocument to check page size, margins and that
 * the closing words survived. The file-name rule of DocViewerWindow::pdfFileName is checked on its
 * own. Print previews of a test card and a training page are grabbed as pictures, and the ink is
 * measured against the paper. The call that opens a modal dialog does not return until the dialog
 * closes, so a 50 ms QTimer finds the active modal widget and drives it from the nested event
 * loop.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/learning/TestingPages.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "gui/library/DocViewerWindow.h"
#include "gui/library/PagePrinting.h"
#include "gui/training/TrainingForm.h"
#include "gui/web/NavigatorFrame.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace zarvic::core;
using namespace zarvic::gui;

using namespace GuiTestSupport;

namespace {
// One word of 166 letters and digits: on paper it wraps rather than running past the page.
QString longWord()
{
    QString word = QStringLiteral("РЕЕСТР");
    // arg(i, 4, 10, '0') pads to four digits, so 7 gives "0007" and 40 gives "0040"; 6 letters
    // plus 40 × 4 digits make 166 characters.
    for (int i = 1; i <= 40; ++i)
        word += QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    return word;
}

// The text of a PDF file: its pages' size, the horizontal extent of the text on every page (in
// points from the left edge) and the text itself without white space.
struct PdfText
{
    int pages = 0;
    QSizeF pageSize;
    bool sameSize = true;
    // Sentinels, so the first qMin or qMax takes the first line's bounds; a PDF with no text
    // leaves them at these values.
    qreal left = 1e9;
    qreal right = -1e9;
    QString text;
};

PdfText readPdf(const QString& path)
{
    PdfText out;
    QPdfDocument document;
    // On a load failure the result keeps zero pages, which the caller's pages >= 2 check rejects.
    if (document.load(path) != QPdfDocument::Error::None)
        return out;
    out.pages = document.pageCount();
    for (int page = 0; page < document.pageCount(); ++page) {
        const QSizeF size = document.pagePointSize(page);
        // The first page's size is the reference, and every page including the first is compared
        // to it within half a point.
        if (page == 0)
            out.pageSize = size;
        out.sameSize = out.sameSize && qAbs(size.width() - out.pageSize.width()) < 0.5 &&
                       qAbs(size.height() - out.pageSize.height()) < 0.5;
        const QPdfSelection all = document.getAllText(page);
        // Each polygon bounds a run of text; its bounding rectangle widens one extent shared by
        // all pages.
        for (const QPolygonF& line : all.bounds()) {
            out.left = qMin(out.left, line.boundingRect().left());
            out.right = qMax(out.right, line.boundingRect().right());
        }
        out.text += all.text();
    }
    // The expected strings carry no spaces, so stripping white space lets words broken across
    // lines or pages still match.
    out.text.remove(QRegularExpression(QStringLiteral("\\s")));
    return out;
}

// Where the ink of the first page of a print preview lies, in pixels of its picture: the page's
// left and right edges and the leftmost and rightmost dark pixel on it.
struct PreviewInk
{
    int pageLeft = -1;
    int pageRight = -1;
    int inkLeft = -1;
    int inkRight = -1;
};

bool isWhite(QRgb pixel)
{
    // Each channel must be at least 250, so nearly white antialiased pixels still count as paper.
    return qRed(pixel) >= 250 && qGreen(pixel) >= 250 && qBlue(pixel) >= 250;
}

PreviewInk findInk(const QImage& shot)
{
    PreviewInk ink;
    // The first row with a long white run is the top margin of the first page.
    int top = -1;
    // The scan stops at the first row holding a white run longer than a quarter of the width; in a
    // 700-pixel grab that means more than 175 pixels.
    for (int y = 0; y < shot.height() && top < 0; ++y) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = isWhite(shot.pixel(x, y)) ? run + 1 : 0;
            if (run > shot.width() / 4) {
                top = y;
                // The scan goes on to the row's end, so pageRight ends at the last column where a
                // long run was still growing.
                ink.pageRight = x;
            }
        }
        if (top >= 0) {
            while (ink.pageRight + 1 < shot.width() && isWhite(shot.pixel(ink.pageRight + 1, y)))
                ++ink.pageRight;
            // From the right edge found, the scan walks left through white pixels to the page's
            // left edge.
            ink.pageLeft = ink.pageRight;
            while (ink.pageLeft > 0 && isWhite(shot.pixel(ink.pageLeft - 1, y)))
                --ink.pageLeft;
        }
    }
    if (top < 0)
        return ink;
    // Down the page's left margin, which stays white to the page's bottom.
    int bottom = top;
    // The column just inside the left edge is followed down while it stays white, which gives the
    // page's bottom.
    while (bottom + 1 < shot.height() && isWhite(shot.pixel(ink.pageLeft + 1, bottom + 1)))
        ++bottom;
    for (int y = top; y <= bottom; ++y) {
        for (int x = ink.pageLeft; x <= ink.pageRight; ++x) {
            // A pixel is ink below gray 235; pixels between that and white count as neither.
            if (qGray(shot.pixel(x, y)) < 235) {
                // inkLeft starts at -1, so the first ink pixel sets it directly.
                ink.inkLeft = ink.inkLeft < 0 ? x : qMin(ink.inkLeft, x);
                ink.inkRight = qMax(ink.inkRight, x);
            }
        }
    }
    return ink;
}
} // namespace

// Each test builds its own windows, and the fixture content is shared through g_content for the
// whole run.
class TestPrinting : public QObject
{
    Q_OBJECT
    std::unique_ptr<Content> m_global;

private slots:
    void initTestCase()
    {
        m_global = std::make_unique<Content>();
        m_global->open(TestSupport::packFixture(QStringLiteral("course"), workDir()));
        // Windows read the content through g_content, and m_global keeps it alive until
        // cleanupTestCase clears the pointer.
        g_content = m_global.get();
    }
    void cleanupTestCase() { g_content = nullptr; }
    // Records are cleared before every test and every data row.
    void init() { clearRecords(); }

    // A page of long text saved ("Сохранить в файле", Ctrl+S, a name typed without extension)
    // or printed to a PDF file: A4 with even margins of 19.05 mm, no text in them, nothing cut.
    void pdfOfLongText_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("fileName");
        // The "save" row drives the Ctrl+S file dialog; the other row prints straight to a
        // QPrinter.
        QTest::newRow("Сохранить в файле, a bare name") << true << QStringLiteral("stranica.pdf");
        QTest::newRow("print to a PDF file") << false << QStringLiteral("pechat.pdf");
    }
    void pdfOfLongText()
    {
        QFETCH(bool, save);
        QFETCH(QString, fileName);
        const QString folder = workDir() + QStringLiteral("/pdf");
        QDir().mkpath(folder);
        const QString page = folder + QStringLiteral("/long-text.html");
        // QFile::copy fails when the target exists, so a copy left by an earlier run is removed
        // first.
        QFile::remove(page);
        QVERIFY(QFile::copy(TestSupport::dataDir(QStringLiteral("pages/long-text.html")), page));
        const QString path = folder + QLatin1Char('/') + fileName;
        // The old PDF is removed so the exists check below proves this run wrote the file.
        QFile::remove(path);

        DocViewerWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showHtml(page, QString());
        QVERIFY(window.navigator()->waitLoaded());
        if (save) {
            bool typed = false;
            QTimer driver;
            driver.setInterval(50);
            // The key click below blocks inside the modal file dialog; this timer fills the dialog
            // in from that loop, and typed stays false if no dialog appeared.
            connect(&driver, &QTimer::timeout, this, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible())
                    return;
                driver.stop();
                dialog->setDirectory(folder);
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // A failed QVERIFY here returns only from the lambda; typed then stays false, and
                // the check after the key click fails.
                QVERIFY(name);
                // completeBaseName of "stranica.pdf" is "stranica", so the window itself must add
                // ".pdf".
                QTest::keyClicks(name, QFileInfo(fileName).completeBaseName());
                QTest::keyClick(name, Qt::Key_Return);
                typed = true;
            });
            driver.start();
            QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
            QVERIFY(typed);
        } else {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            // The direct print takes its layout from NavigatorFrame::printLayout, and the margin
            // checks below are measured against that layout.
            printer.setPageLayout(NavigatorFrame::printLayout());
            QVERIFY(printPage(*window.navigator(), printer));
        }
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));

        const PdfText pdf = readPdf(path);
        QVERIFY(pdf.pages >= 2);
        QVERIFY2(!pdf.text.isEmpty(), "the PDF holds no text");
        QVERIFY(pdf.sameSize);
        // A4 is 210 × 297 mm, which is 595.3 × 841.9 points at 72 points per 25.4 mm.
        QVERIFY2(qAbs(pdf.pageSize.width() - 595.3) < 1 && qAbs(pdf.pageSize.height() - 841.9) < 1,
                 qPrintable(
                     QStringLiteral("%1x%2").arg(pdf.pageSize.width()).arg(pdf.pageSize.height())));
        const qreal margin = 19.05 / 25.4 * 72; // 54 points
        const qreal rightMargin = pdf.pageSize.width() - pdf.right;
        const QString margins = QStringLiteral("%1 / %2").arg(pdf.left).arg(rightMargin);
        // One point of slack on each side allows for rounding in the glyph bounds.
        QVERIFY2(pdf.left >= margin - 1 && rightMargin >= margin - 1, qPrintable(margins));
        // The justified paragraph reaches the right margin: the margins are even.
        QVERIFY2(qAbs(pdf.left - rightMargin) < 6, qPrintable(margins));
        // Nothing is cut off at the right.
        for (const QString& end :
             {QStringLiteral("Конецпервогоабзаца."), QStringLiteral("Конецвыровненногоабзаца."),
              QStringLiteral("Конецтаблицы."), QStringLiteral("Конецдокумента."), longWord()})
            QVERIFY2(pdf.text.contains(end), qPrintable(end));
    }

    void pdfFileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // ".pdf" is added only when the name has no extension. "v1.2" shows that a dot in a folder
        // name is not an extension, upper-case ".PDF" is accepted as it is, and an empty choice
        // stays empty.
        QTest::newRow("bare name") << "/tmp/отчет"
                                   << "/tmp/отчет.pdf";
        QTest::newRow("dotted folder, bare name") << "/tmp/v1.2/отчет"
                                                  << "/tmp/v1.2/отчет.pdf";
        QTest::newRow("with .pdf") << "/tmp/отчет.pdf"
                                   << "/tmp/отчет.pdf";
        QTest::newRow("with .PDF") << "/tmp/отчет.PDF"
                                   << "/tmp/отчет.PDF";
        QTest::newRow("another extension kept") << "/tmp/отчет.txt"
                                                << "/tmp/отчет.txt";
        QTest::newRow("nothing chosen") << ""
                                        << "";
    }
    void pdfFileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(DocViewerWindow::pdfFileName(chosen), written);
    }

    // The print preview of the test card and of a training page: the page's content inside
    // the paper, with the same margin on the left and on the right. A real click on "Печать".
    void previewFitsThePaper_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("test card") << QStringLiteral("card");
        QTest::newRow("training page") << QStringLiteral("training");
    }
    void previewFitsThePaper()
    {
        QFETCH(QString, window);
        PreviewInk ink;
        qreal expectedMargin = 0;
        int pages = 0;
        QImage shot;
        QTimer driver;
        driver.setInterval(50);
        // The preview is read only once it is visible and has rendered pages; until then each tick
        // returns and the timer keeps polling.
        connect(&driver, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            auto* preview = dialog->findChild<QPrintPreviewWidget*>();
            if (!preview || preview->pageCount() == 0)
                return;
            driver.stop();
            pages = preview->pageCount();
            // A fixed dialog size and fitInView show the whole first page, and processEvents lets
            // the widget re-render before the grab.
            dialog->resize(700, 900);
            preview->fitInView();
            QApplication::processEvents();
            shot = preview->grab().toImage();
            ink = findInk(shot);
            const QPageLayout layout = dialog->printer()->pageLayout();
            // The margin is stored as a fraction of the paper width; 19.05 mm on 210 mm is about
            // 0.0907, or about 45 pixels on a 500-pixel page.
            expectedMargin = layout.margins(QPageLayout::Millimeter).left() /
                             layout.fullRect(QPageLayout::Millimeter).width();
            // Escape closes the preview, so the click that opened it can return.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        driver.start();

        std::unique_ptr<TestingProcess> process;
        if (window == QLatin1String("card")) {
            // Builds the process for test 30, whose card is shown in a viewer titled like the real
            // one.
            process = TestingProcess::createTest(*m_global, 30);
            DocViewerWindow viewer;
            viewer.setWindowTitle(QStringLiteral("Тест-анкета"));
            viewer.show();
            QVERIFY(QTest::qWaitForWindowExposed(&viewer));
            viewer.showText({buildTestCard(*process, process->stepCount(), false)});
            QVERIFY(viewer.navigator()->waitLoaded());
            QAction* print = viewer.findChild<QAction*>(QStringLiteral("actPrint"));
            QVERIFY(print);
            // The click lands on the centre of the print action's place in the menu bar, as a user
            // would click it.
            QTest::mouseClick(viewer.menuBar(), Qt::LeftButton, {},
                              viewer.menuBar()->actionGeometry(print).center());
        } else {
            TrainingForm form;
            form.setCourse(40);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.next();
            form.next(); // a question step: its wording in a box as wide as the page
            QVERIFY(form.display()->waitLoaded());
            QTest::mouseClick(form.printButton(), Qt::LeftButton);
        }
        // The timer is stopped in case no preview ever appeared.
        driver.stop();
        QVERIFY2(pages > 0, "no print preview");
        const QString where = QStringLiteral("page %1..%2, ink %3..%4")
                                  .arg(ink.pageLeft)
                                  .arg(ink.pageRight)
                                  .arg(ink.inkLeft)
                                  .arg(ink.inkRight);
        // Ink must lie strictly inside the paper, or the content overflows an edge.
        QVERIFY2(ink.inkLeft > ink.pageLeft && ink.inkRight < ink.pageRight, qPrintable(where));
        const int paper = ink.pageRight - ink.pageLeft + 1;
        const int left = ink.inkLeft - ink.pageLeft;
        const int right = ink.pageRight - ink.inkRight;
        const qreal expected = expectedMargin * paper;
        // Paper narrower than 200 pixels means findInk found some other white area, not the page.
        QVERIFY2(paper > 200, qPrintable(where));
        // Both measured margins must be within 3 pixels of the expected one, so the content is
        // centred and not clipped.
        QVERIFY2(qAbs(left - expected) <= 3 && qAbs(right - expected) <= 3,
                 qPrintable(where + QStringLiteral(", margin %1").arg(expected)));
    }
};

ZARVIC_GUI_TEST_MAIN(TestPrinting)
#include "tst_printing.moc"
