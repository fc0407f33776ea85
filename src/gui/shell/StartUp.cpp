/*
 * Finds and loads the content package at start-up. openContent reads the "name=value" arguments
 * through Params and tries the open= file if it exists, else a package carried inside the
 * executable. It then keeps asking for a file through source.askFile until one loads or none is
 * given. Each load goes through loadContent, which shows the splash window and reports a failure
 * itself.
 */
#include "gui/shell/StartUp.h"

#include "core/archive/EmbeddedContent.h"
#include "core/base/ZarvicError.h"
#include "core/package/Content.h"
#include "gui/shell/ZarvicApplication.h"
#include "gui/widgets/MessageDialogs.h"
#include "gui/widgets/SplashScreenForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace zarvic::gui {
using namespace zarvic::core;

Params::Params(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        // Splits at the first '=', so "open=a=b.zip" gives open the value "a=b.zip", and "quiet"
        // gets an empty value.
        if (eq >= 0)
            setValue(argument.left(eq), argument.mid(eq + 1));
        else
            setValue(argument, QString());
    }
}

namespace {
// The content of one file under the splash window, or null after its error was shown.
std::unique_ptr<Content> loadContent(const QString& file, QString& error, qint64 offset = 0,
                                     qint64 length = -1)
{
    showSplash();
    // Lets the splash window paint before the open blocks the event loop.
    QApplication::processEvents();
    auto content = std::make_unique<Content>();
    try {
        content->open(file, {}, offset, length);
        return content;
    } catch (const ZarvicError& failure) {
        error = failure.message();
        closeSplash();
        showException(failure);
    } catch (const std::exception& failure) {
        error = QString::fromLocal8Bit(failure.what());
        closeSplash();
        showException(failure);
    }
    return nullptr;
}

QString pickFile(const ContentSource& source)
{
    if (!source.askFile)
        return QString();
    closeSplash();
    try {
        return source.askFile();
    } catch (...) {
        // A second call follows any exception from the first; an exception from that second call
        // leaves openContent.
        return source.askFile(); // a dialog that failed to show is tried once more
    }
}
} // namespace

QString askContentFile()
{
    QFileDialog dialog(nullptr, QCoreApplication::translate("StartUp", "Укажите файл"));
    dialog.setNameFilter(
        QCoreApplication::translate("StartUp", "Файлы контента (*.zarviccontent)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

OpenedContent openContent(const QStringList& arguments, const ContentSource& source)
{
    OpenedContent opened;
    const Params params(arguments);
    bool tried = false;
    if (params.isSet(QStringLiteral("open"))) {
        const QString file = params.asString(QStringLiteral("open"));
        // An open= that names no existing file is ignored, and the carried package and the file
        // dialog are tried as if it were absent.
        if (QFileInfo(file).isFile()) {
            tried = true;
            opened.content = loadContent(file, opened.loadError);
        }
    }
    EmbeddedContent::Location where;
    // The carried package is tried only when no open= file was tried, even if that file failed to
    // load.
    if (!tried && !source.executable.isEmpty() && EmbeddedContent::find(source.executable, where)) {
        opened.content =
            loadContent(source.executable, opened.loadError, where.offset, where.length);
    }
    // Without askFile, pickFile returns empty at once, so the loop ends after the first failed
    // source.
    while (!opened.content) {
        const QString file = pickFile(source);
        if (file.isEmpty())
            break;
        opened.content = loadContent(file, opened.loadError);
    }
    // A failure followed by a successful pick leaves no error behind.
    if (opened.content)
        opened.loadError.clear();
    return opened;
}

} // namespace zarvic::gui
