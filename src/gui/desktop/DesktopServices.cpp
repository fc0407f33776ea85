/*
 * Hands URLs and files to the desktop only after checks. openUrl sends file URLs to openFile and
 * lets through only http, https and mailto. openFile refuses anything documentRefusal rejects and
 * tells the user why. launch and startDetached pass a text to the handler when setHandler has
 * installed one, and start nothing themselves. Otherwise launch uses xdg-open on Unix outside
 * macOS, and QDesktopServices elsewhere.
 */
#include "gui/desktop/DesktopServices.h"

#include "core/base/DocumentTypes.h"
#include "gui/widgets/MessageDialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace zarvic::gui {
using namespace zarvic::core;

namespace {
// Messages below warning level are off unless logging rules turn them on.
Q_LOGGING_CATEGORY(lcDesktop, "zarvic.desktop", QtWarningMsg)

DesktopServices::Handler& handler()
{
    static DesktopServices::Handler h;
    return h;
}

QString tr(const char* text)
{
    // A plain function outside any QObject, so it names the translation context itself.
    return QCoreApplication::translate("DesktopServices", text);
}

// Content types that run something when opened, whatever the file is called.
bool isProgramContent(const QString& path)
{
    // The type is detected from the file's bytes rather than its name. inherits() also matches
    // subtypes of the listed types.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    for (const char* name :
         {"application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
          "application/x-shellscript", "application/x-desktop", "application/x-ms-dos-executable",
          "application/x-msdownload", "application/x-java-archive", "text/x-python",
          "text/x-perl"}) {
        if (type.inherits(QString::fromLatin1(name)))
            return true;
    }
    return false;
}

bool launch(const QUrl& url)
{
    // With a handler set, nothing is opened; the handler gets "url:" followed by the URL and
    // decides the result.
    if (handler())
        return handler()(QStringLiteral("url:") + url.toString());
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop's opener repeats what it was given on the terminal when it finds no program
    // for it, and a certificate request carries the learner's name, phone and address: what it
    // says goes nowhere.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        QProcess process;
        process.setProgram(opener);
        process.setArguments({QString::fromUtf8(url.toEncoded())});
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // Returns whether the opener started; it does not wait to see whether a program was found
        // for the URL.
        const bool started = process.startDetached();
        qCDebug(lcDesktop) << "handed to the desktop:" << url.scheme() << started;
        return started;
    }
#endif
    return QDesktopServices::openUrl(url);
}
} // namespace

namespace DesktopServices {
QString documentRefusal(const QString& path)
{
    const QFileInfo file(path);
    // Symbolic links are resolved, and the path is empty when no file exists at it.
    const QString target = file.canonicalFilePath();
    const QFileInfo real(target);
    // The link's name and the real file must both carry document suffixes, so a link named like a
    // document that points to a script is refused. The target must also be a regular file that is
    // not executable and whose bytes are not program content.
    const bool document = !target.isEmpty() && real.isFile() &&
                          DocumentTypes::isDocumentType(file.suffix()) &&
                          DocumentTypes::isDocumentType(real.suffix()) && !real.isExecutable() &&
                          !isProgramContent(target);
    // An empty text means the file may be opened.
    if (document)
        return QString();
    return tr("Файл «%1» не открыт: программа открывает только документы (%2)")
        .arg(QDir::toNativeSeparators(path), DocumentTypes::listForMessages());
}

bool openUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // File URLs go through the same document check as openFile.
    if (scheme == QLatin1String("file"))
        return openFile(url.toLocalFile());
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
        scheme != QLatin1String("mailto")) {
        qCDebug(lcDesktop) << "not handed to the desktop:" << url.scheme();
        return false;
    }
    return launch(url);
}

bool openFile(const QString& path)
{
    const QString refusal = documentRefusal(path);
    if (!refusal.isEmpty()) {
        informUser(refusal, mkWarning);
        return false;
    }
    return launch(QUrl::fromLocalFile(path));
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    if (handler())
        return handler()(QStringLiteral("run:") + program + QLatin1Char(' ') +
                         arguments.join(QLatin1Char(' ')));
    return QProcess::startDetached(program, arguments);
}

void setHandler(Handler h)
{
    // Replacing the function-local handler affects every later launch and startDetached call; an
    // empty handler restores the real desktop calls.
    handler() = std::move(h);
}
} // namespace DesktopServices

} // namespace zarvic::gui
