#include "gui/shell/ZarvicApplication.h"

#include "core/base/ZarvicError.h"
#include "core/learning/TrainingProcess.h"
#include "gui/web/ContentScheme.h"
#include "gui/widgets/MessageDialogs.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

#include <unistd.h>

namespace zarvic::gui {
using namespace zarvic::core;

ZarvicApplication::ZarvicApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("zarvic"));
    // No display name: Qt would append it to every caption ("Проблема — ..."), and a caption is
    // the window's own text. The desktop knows the program by its entry and its class "zarvic".
    // The desktop entry installed with the program, so desktops match its windows to it.
    setDesktopFileName(QStringLiteral("zarvic"));
    installQtTranslations(*this);
}

void installQtTranslations(QCoreApplication& app)
{
    // Qt's own dialogs (print, preview, files) and buttons speak the program's language: the
    // system's when Qt has a translation for it, else Russian, like the rest of the program.
    auto* translator = new QTranslator(&app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"), dir) ||
        translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), dir))
        QCoreApplication::installTranslator(translator);
    else
        qCInfo(lcContentPages, "no translation of Qt's texts in %s", qPrintable(dir));
}

bool ZarvicApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showException(error);
    } catch (...) {
        informUser(tr("Непредвиденная ошибка программы"), mkError);
    }
    return false;
}

void prepareWebEngine()
{
    // The browser's start-up report (GL types, Chromium switches; "Sandboxing disabled by user."
    // comes as a plain info message) and the program's own diagnostics are there for the asking
    // (QT_LOGGING_RULES), not on every start.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\n"
                                                    "qt.webenginecontext.debug=false\n"
                                                    "default.info=false"));
    ContentScheme::registerScheme();
    // The browser's sandbox stays on; Chromium refuses to start with it as root, and only then
    // is it turned off.
    if (::geteuid() == 0) {
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qCInfo(lcContentPages, "zarvic runs as root: the browser sandbox is off for this run");
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace zarvic::gui
