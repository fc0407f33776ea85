/*
 * Routes library documents to a viewer by file type. Each show function creates a top-level window
 * parented to the active window, fills it and calls showModal(true) while a unique_ptr owns it;
 * the window is deleted when the function returns. openDocumentFile picks the viewer. For
 * word-processor files and unrecognised types it first checks DesktopServices::documentRefusal,
 * then tries an outside program, and throws ZarvicError when nothing opens the file.
 * installDocumentOpener registers openDocumentFile with the content as its document opener.
 */
#include "gui/library/DocumentViewers.h"

#include "core/base/ZarvicError.h"
#include "core/html/PageFonts.h"
#include "core/package/Content.h"
#include "core/text/AnsiCodec.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/library/DocViewerWindow.h"
#include "gui/library/PDFViewerWindow.h"
#include "gui/web/NavigatorFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>

namespace zarvic::gui {
using namespace zarvic::core;

namespace {
// A local tr, so the messages in these free functions are translated under the "DocumentViewers"
// context.
QString tr(const char* text)
{
    return QCoreApplication::translate("DocumentViewers", text);
}

template <typename Window> std::unique_ptr<Window> makeWindow()
{
    // The active window, which may be null, becomes the parent; the Qt::Window flag keeps the new
    // window separate instead of embedded in its parent.
    auto window = std::make_unique<Window>(QApplication::activeWindow());
    window->setWindowFlag(Qt::Window, true);
    return window;
}
} // namespace

void showHtmlDocument(const QString& fileName, const QString& anchor, const QStringList& highlight)
{
    auto window = makeWindow<DocViewerWindow>();
    window->showHtml(fileName, anchor);
    // Highlighting runs after the page is loaded; an empty list is passed on too.
    window->navigator()->highlightWords(highlight);
    window->showModal(true);
}

void showTextDocument(const QStringList& lines, const QString& caption,
                      const QStringList& highlight)
{
    auto window = makeWindow<DocViewerWindow>();
    window->setWindowTitle(caption);
    window->showText(lines);
    window->navigator()->highlightWords(highlight);
    window->showModal(true);
}

void showPlainTextDocument(const QString& fileName, const QStringList& highlight)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ZarvicError(tr("Не удалось открыть файл %1").arg(fileName));
    QByteArray bytes = file.readAll();
    QString text;
    // With a byte order mark, the rest is taken as UTF-8 as it stands, and invalid bytes become
    // replacement characters. Without one, a single invalid sequence sends the whole file to
    // AnsiCodec.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        if (utf8.hasError())
            text = AnsiCodec::toUnicode(bytes);
    }
    showTextDocument(plainTextPage(text), tr("Просмотр документа"), highlight);
}

QStringList plainTextPage(const QString& text)
{
    // Columns and pseudo-graphics of a text file line up only in a fixed-width font.
    return {QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                           "body{font-family:%1;font-size:14px;margin:1em 2em}"
                           "pre{white-space:pre-wrap;font-family:%2;font-size:13px}"
                           "</style></head><body><pre>")
                .arg(QString::fromUtf8(PageFonts::text), QString::fromUtf8(PageFonts::monospace)),
            text.toHtmlEscaped(), QStringLiteral("</pre></body></html>")};
}

void showPdfDocument(const QString& fileName, const QString& anchor)
{
    auto window = makeWindow<PDFViewerWindow>();
    window->showPDF(fileName, anchor);
    window->showModal(true);
}

void showWordDocument(const QString& fileName, const QString& bookmark)
{
    Q_UNUSED(
        bookmark); // an outside viewer started from the command line cannot be sent to a bookmark
    // The refusal is checked before any program is started, so a refused file reaches neither the
    // outside viewer nor the desktop.
    if (const QString refusal = DesktopServices::documentRefusal(fileName); !refusal.isEmpty())
        throw ZarvicError(refusal);
    // soffice is searched for on the executable path first, then libreoffice.
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    // If neither executable is found, or starting it fails, the desktop's application is tried.
    // The error is thrown only when that fails too.
    if (!office.isEmpty() &&
        DesktopServices::startDetached(
            office, {QStringLiteral("--view"), QStringLiteral("--nologo"), fileName}))
        return;
    if (DesktopServices::openFile(fileName))
        return;
    throw ZarvicError(
        tr("Не могу открыть файл %1\r\nВозможная причина: %2")
            .arg(fileName, tr("на компьютере нет программы для просмотра документов этого типа "
                              "(установите LibreOffice)")));
}

void openDocumentFile(const QString& file, const QString& fileType, const QString& bookmark)
{
    // DOCX, ODT and any type not matched above reach the last two branches. A refused file throws
    // the refusal text; any other goes to the desktop.
    if (fileType.toUpper() == QLatin1String("PDF")) {
        showPdfDocument(file, bookmark);
    } else if (fileType == QLatin1String("HTM") || fileType == QLatin1String("HTML") ||
               fileType == QLatin1String("MHT")) {
        showHtmlDocument(file, bookmark);
    } else if (fileType == QLatin1String("TXT")) {
        showPlainTextDocument(file);
    } else if (fileType == QLatin1String("DOC") || fileType == QLatin1String("RTF") ||
               fileType == QLatin1String("DOT")) {
        showWordDocument(file, bookmark);
    } else if (const QString refusal = DesktopServices::documentRefusal(file); !refusal.isEmpty()) {
        throw ZarvicError(refusal);
    } else if (!DesktopServices::openFile(file)) {
        throw ZarvicError(tr("Не могу открыть файл %1\r\nВозможная причина: %2")
                              .arg(file, tr("на компьютере нет программы для файлов этого типа")));
    }
}

void installDocumentOpener(Content& global)
{
    // openDocumentFile is passed as a plain function, so the opener carries no state of its own.
    global.setDocumentOpener(openDocumentFile);
}

} // namespace zarvic::gui
