// zarvic: the player.
#include "content/TGlobal.h"
#include "content/TempFiles.h"
#include "library/DocumentViewers.h"
#include "shell/StartUp.h"
#include "shell/TMainForm.h"
#include "shell/ZarvicApplication.h"
#include "widgets/MessageDialogs.h"

#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    PrepareWebEngine();
    ZarvicApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);

    // --screenshot FILE [--tab N]: a picture of the main window (tab N) once its tabs are shown, then exit.
    QString screenshot;
    int screenshotTab = 0;
    const qsizetype tabAt = arguments.indexOf(QStringLiteral("--tab"));
    if (tabAt >= 0 && tabAt + 1 < arguments.size()) {
        screenshotTab = arguments.at(tabAt + 1).toInt();
        arguments.remove(tabAt, 2);
    }
    const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot"));
    if (at >= 0 && at + 1 < arguments.size()) {
        screenshot = arguments.at(at + 1);
        arguments.remove(at, 2);
        MessageDialogs::setAnswerHook([](TMessageForm& dialog) {
            std::fprintf(stderr, "%s\n", dialog.text().toUtf8().constData());
            return int(mrOk);
        });
    }

    int rc = 0;
    {
        TGlobal global;
        Global = &global;
        InstallDocumentOpener(global);
        TContentSource source;
        source.askFile = AskContentFile;
        source.executable = QCoreApplication::applicationFilePath();
        if (OpenContent(global, arguments, source)) {
            TMainForm form;
            if (!screenshot.isEmpty()) {
                QObject::connect(&form, &TMainForm::tabsShown, &form, [&form, screenshot, screenshotTab] {
                    if (screenshotTab > 0 && screenshotTab < form.Tabs()->count())
                        QTimer::singleShot(0, &form, [&form, screenshotTab] { form.Tabs()->setCurrentIndex(screenshotTab); });
                    // Give the pages a moment to render before the picture is taken.
                    QTimer::singleShot(2500, &form, [&form, screenshot] {
                        const bool saved = form.grab().save(screenshot, "PNG");
                        std::fprintf(stderr, "%s %s\n", saved ? "screenshot" : "cannot write", screenshot.toUtf8().constData());
                        QCoreApplication::exit(saved ? 0 : 1);
                    });
                });
            }
            form.showMaximized();
            rc = app.exec();
        }
        Global = nullptr;
    }
    TempFiles::deleteRegistered();
    return rc;
}
