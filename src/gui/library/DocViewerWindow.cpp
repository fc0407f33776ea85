/*
 * A main window that shows one document in a NavigatorFrame, with a File menu entry to save the
 * page as PDF (Ctrl+S), a print action on the menu bar and Escape to close. showHtml rewrites HTM
 * and HTML files on disk before loading them. It reads the bytes, drops a leading UTF-8 byte order
 * mark, and decodes them as UTF-8 or, when that fails, through AnsiCodec. It then points image
 * references into the content's images folder, inserts the COMMONCSS style sheet, and writes the
 * result back as UTF-8 with a byte order mark. Files of other types reach the navigator unchanged,
 * and showText hands generated lines straight to it.
 */
#include "gui/library/DocViewerWindow.h"

#include "core/base/ZarvicError.h"
#include "core/html/BasicReportExpert.h"
#include "core/learning/TrainingProcess.h"
#include "core/package/Content.h"
#include "core/text/AnsiCodec.h"
#include "gui/library/PagePrinting.h"
#include "gui/web/NavigatorFrame.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QStringDecoder>

namespace zarvic::gui {
using namespace zarvic::core;

DocViewerWindow::DocViewerWindow(QWidget* parent) : AbstractForm(parent)
{
    setObjectName(QStringLiteral("DocViewerWindow"));
    setWindowTitle(tr("Просмотр документа"));
    m_navigator = new NavigatorFrame(this);
    setCentralWidget(m_navigator);

    QMenu* file = menuBar()->addMenu(tr("Файл"));
    QAction* save = file->addAction(tr("Сохранить в файле"));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    save->setToolTip(tr("Сохранить страницу как документ PDF"));
    connect(save, &QAction::triggered, this, &DocViewerWindow::saveAsPdf);
    QAction* print = menuBar()->addAction(tr("Печать"));
    print->setObjectName(QStringLiteral("actPrint"));
    print->setToolTip(tr("Напечатать отчет"));
    // Printing goes through showPrintPreview on the navigator's page, with this window as the
    // preview's parent.
    connect(print, &QAction::triggered, this, [this] { showPrintPreview(*m_navigator, this); });
    closeAction()->setShortcut(QKeySequence(Qt::Key_Escape));
    menuBar()->addAction(closeAction());
    addAction(closeAction());
    resize(1000, 760);
}

QString DocViewerWindow::pdfFileName(const QString& path)
{
    // An empty name comes back as it is, and so does any name with an extension, even one other
    // than pdf: "report" becomes "report.pdf", while "report.txt" stays "report.txt".
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".pdf");
}

void DocViewerWindow::saveAsPdf()
{
    QFileDialog dialog(this, tr("Сохранить в файле"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(tr("Документы PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // Cancelling the dialog, or accepting it with no file chosen, writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A dialog of the desktop may hand back the name as typed.
    const QString path = pdfFileName(dialog.selectedFiles().first());
    // A failed write becomes a ZarvicError naming the file, for the caller to show.
    if (!m_navigator->savePdf(path))
        throw ZarvicError(tr("Не удалось сохранить файл %1").arg(path));
}

QString DocViewerWindow::translateResourceDir(const QString& html)
{
    // When no content is loaded, g_content is null and an empty folder is passed on.
    return rewriteImageSources(html, g_content ? g_content->imagesDir : QString(), false);
}

QString DocViewerWindow::addStyleSheet(const QString& html)
{
    // For "<html><HEAD></HEAD>", at is 12, and the style element lands between <HEAD> and </HEAD>.
    const qsizetype at = html.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return html;
    return html.left(at) + QStringLiteral("<style>") + resourceText(QStringLiteral("COMMONCSS")) +
           QStringLiteral("</style>") + html.mid(at);
}

void DocViewerWindow::showHtml(const QString& fileName, const QString& anchor)
{
    // The suffix is compared upper-cased, so "page.Htm" is rewritten too; MHT and every other type
    // skip the rewrite.
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("HTM") || ext == QLatin1String("HTML")) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw ZarvicError(tr("Не удалось открыть файл %1").arg(fileName));
        QByteArray bytes = file.readAll();
        file.close();
        // The byte order mark is stripped before decoding, so it does not become a character at
        // the start of the page.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString html = utf8(bytes);
        // A single invalid UTF-8 sequence anywhere makes the decoder report an error, and the
        // whole file is then decoded again with AnsiCodec.
        if (utf8.hasError())
            html = AnsiCodec::toUnicode(bytes); // an older document in the Windows code page
        html = addStyleSheet(translateResourceDir(html));
        // The file is overwritten in place, byte order mark first and then UTF-8 text. A later
        // read therefore decodes it as UTF-8. A failed open or write throws ZarvicError, and
        // nothing is loaded.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write("\xEF\xBB\xBF") != 3 || file.write(html.toUtf8()) < 0)
            throw ZarvicError(tr("Не удалось записать файл %1").arg(fileName));
    }
    // Every type reaches the navigator by file name, with the anchor passed on unchanged.
    m_navigator->loadFile(fileName, anchor);
}

void DocViewerWindow::showText(const QStringList& lines)
{
    m_navigator->loadStrings(lines);
}

} // namespace zarvic::gui
