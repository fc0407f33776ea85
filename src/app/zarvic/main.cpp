// zarvic: the player.
#include "core/base/TempFiles.h"
#include "core/learning/TestingPages.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "gui/library/DocViewerWindow.h"
#include "gui/library/DocumentViewers.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/PlayerCommandLine.h"
#include "gui/shell/ScriptedRun.h"
#include "gui/shell/StartUp.h"
#include "gui/shell/ZarvicApplication.h"
#include "gui/testing/TestingForm.h"
#include "gui/testing/ViewTestingResultForm.h"
#include "gui/training/TrainingForm.h"
#include "gui/widgets/MessageDialogs.h"

#include <QPaintEvent>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace zarvic::core;
using namespace zarvic::gui;

namespace {
// Calls `then` (queued) once a widget of `window` is painted after arm(): the window as the
// learner first sees it, for --quit-when-shown.
class FirstPaintWatch : public QObject
{
public:
    // The callback is stored but nothing is watched until arm() is called.
    FirstPaintWatch(QWidget* window, std::function<void()> then)
        : m_window(window), m_then(std::move(then))
    {
    }
    // Repeated calls install the filter only once, since m_armed stays set.
    void arm()
    {
        if (!m_armed) {
            m_armed = true;
            qApp->installEventFilter(this);
        }
    }

protected:
    // Watches paint events for every widget of the application and reacts to the first one whose
    // top-level window is m_window.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            // Removes itself so later paints do not call m_then again; the zero-delay timer runs
            // the callback after the current paint event has been handled.
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, m_then);
        }
        // Returning false lets every event, the paint included, reach its widget as usual.
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_then;
    bool m_armed = false;
};

// Builds one of the learning windows, filled and shown without a modal loop, for a picture.
QWidget* showWindowForPicture(const QString& spec)
{
    // The spec is "KIND:ID": for example, "test:12" gives kind "test" and id 12. An id that is not
    // a number becomes 0, and an unknown kind builds nothing and returns null.
    const QString kind = spec.section(QLatin1Char(':'), 0, 0);
    const int id = spec.section(QLatin1Char(':'), 1).toInt();
    QWidget* window = nullptr;
    try {
        if (kind == QLatin1String("training")) {
            auto* form = new TrainingForm;
            form->setCourse(id);
            window = form;
        } else if (kind == QLatin1String("test")) {
            auto* form = new TestingForm;
            form->setTest(id);
            window = form;
        } else if (kind == QLatin1String("result") || kind == QLatin1String("certificate")) {
            // A result picture assembles the test with that id; a certificate picture assembles a
            // test from the course with that id.
            std::unique_ptr<TestingProcess> process =
                kind == QLatin1String("result") ? TestingProcess::createTest(*g_content, id)
                                                : TestingProcess::create(*g_content, id);
            process->start();
            // Each step is answered with its own mask, except the first step of a result picture,
            // which is answered with 0. The process is then stopped as completed so the result
            // form has a finished attempt to show.
            for (int i = 0; i < process->stepCount(); ++i)
                process->answer(*process->stepAt(i), i == 0 && kind == QLatin1String("result")
                                                         ? 0
                                                         : process->stepAt(i)->mask);
            process->stop(psCompleted);
            auto* form = new ViewTestingResultForm;
            form->fill(*process.release()); // kept for the life of the picture
            if (kind == QLatin1String("certificate"))
                form->pages()->setCurrentIndex(3);
            window = form;
        } else if (kind == QLatin1String("card")) {
            std::unique_ptr<TestingProcess> process = TestingProcess::createTest(*g_content, id);
            auto* viewer = new DocViewerWindow;
            viewer->setWindowTitle(QStringLiteral("Тест-анкета"));
            // The card is built from at most the first 10 steps, or fewer when the test has fewer.
            viewer->showText({buildTestCard(*process, std::min(10, process->stepCount()), false)});
            window = viewer;
        }
    } catch (const std::exception& error) {
        // An error is shown to the user, and the function returns null unless a window was already
        // assigned.
        showException(error);
    }
    if (window) {
        // A fixed size, so pictures taken on different screens come out the same.
        window->resize(1200, 860);
        window->show();
    }
    return window;
}
} // namespace

int main(int argc, char** argv)
{
    // Help and version are answered before the application object exists: they need no display.
    QStringList rawArguments;
    for (int i = 1; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    // Parsed from the raw argv so that --help and --version work without a display, before Qt
    // takes any arguments for itself.
    const PlayerCommandLine early = PlayerCommandLine::parse(rawArguments);
    if (early.help || early.version) {
        const QByteArray text = early.help ? PlayerCommandLine::helpText().toUtf8()
                                           : QByteArrayLiteral("zarvic " ZARVIC_VERSION "\n");
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }

    prepareWebEngine();
    ZarvicApplication app(argc, argv);
    // Read again without the options Qt took for itself (-platform, -style...).
    const PlayerCommandLine line = PlayerCommandLine::parse(app.arguments().mid(1));
    if (!line.error.isEmpty()) {
        const QByteArray text =
            (line.error + QStringLiteral("\n") +
             QCoreApplication::translate("PlayerCommandLine", "Справка: zarvic --help") +
             QLatin1Char('\n'))
                .toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        // A command-line error exits with 2 and points to --help.
        return 2;
    }
    const QString screenshot = line.screenshot;
    const int screenshotTab = line.tab;
    const QString showWindow = line.showWindow;
    const bool quitWhenShown = line.quitWhenShown;
    // Runs for tests and pictures answer every question themselves and never ask for a file.
    const bool unattended = quitWhenShown || !screenshot.isEmpty() || line.scripted;
    // When the run quits on first paint, every message dialog is answered OK at once, so none
    // blocks the event loop.
    if (quitWhenShown)
        MessageDialogs::setAnswerHook([](MessageForm&) { return int(mrOk); });
    if (!screenshot.isEmpty()) {
        // In a screenshot run a dialog's text goes to stderr before it is answered OK, so the log
        // shows what the picture would have hidden.
        MessageDialogs::setAnswerHook([](MessageForm& dialog) {
            std::fprintf(stderr, "%s\n", dialog.text().toUtf8().constData());
            return int(mrOk);
        });
    }

    // The run's private folder for images and opened documents; it goes when the run ends,
    // also by SIGTERM, SIGINT or SIGHUP.
    try {
        TempFiles::startRun();
    } catch (const std::exception& error) {
        showException(error);
        return 1;
    }

    int rc = 0;
    try {
        ContentSource source;
        // Unattended runs leave askFile unset, so a missing package is never asked for through a
        // file dialog.
        if (!unattended)
            source.askFile = askContentFile;
        // The running file itself (/proc/self/exe), wherever PATH found it.
        source.executable = QCoreApplication::applicationFilePath();
        const OpenedContent opened = openContent(line.params, source);
        // Exit codes: 3 when an unattended run has no content, 1 when a package failed to load and
        // the learner then gave up, and 0 when no package was named and the learner cancelled.
        if (!opened.content && unattended) {
            std::fprintf(stderr, "%s\n",
                         opened.loadError.isEmpty()
                             ? "no content: no package named and none carried"
                             : "no content: the package did not load");
            rc = 3;
        } else if (!opened.content && !opened.loadError.isEmpty()) {
            rc = 1; // the learner gave up after a package that did not load
        }
        if (opened.content) {
            Content& global = *opened.content;
            // g_content is set before any form is built, because the learning windows read the
            // package through it.
            g_content = &global;
            installDocumentOpener(global);
            MainForm form;
            if (!screenshot.isEmpty()) {
                QObject::connect(
                    &form, &MainForm::tabsShown, &form,
                    [&form, screenshot, screenshotTab, showWindow] {
                        // Switching the tab is queued so it happens after the tabs have been
                        // shown; an index outside the tab range is ignored.
                        if (screenshotTab > 0 && screenshotTab < form.tabs()->count())
                            QTimer::singleShot(0, &form, [&form, screenshotTab] {
                                form.tabs()->setCurrentIndex(screenshotTab);
                            });
                        if (!showWindow.isEmpty()) {
                            QWidget* window = showWindowForPicture(showWindow);
                            // After a 2.5 second wait the extra window, not the main form, is
                            // captured, and the exit code tells whether the PNG was written.
                            QTimer::singleShot(2500, &form, [window, screenshot] {
                                const bool saved = window && window->grab().save(screenshot, "PNG");
                                std::fprintf(stderr, "%s %s\n",
                                             saved ? "screenshot" : "cannot write",
                                             screenshot.toUtf8().constData());
                                QCoreApplication::exit(saved ? 0 : 1);
                            });
                            return;
                        }
                        // Give the pages a moment to render before the picture is taken.
                        QTimer::singleShot(2500, &form, [&form, screenshot] {
                            const bool saved = form.grab().save(screenshot, "PNG");
                            std::fprintf(stderr, "%s %s\n", saved ? "screenshot" : "cannot write",
                                         screenshot.toUtf8().constData());
                            QCoreApplication::exit(saved ? 0 : 1);
                        });
                    });
            }
            std::unique_ptr<ScriptedRun> script;
            if (line.scripted) {
                script = std::make_unique<ScriptedRun>();
                QObject::connect(&form, &MainForm::tabsShown, &form,
                                 [] { ScriptedRun::say(QStringLiteral("ready")); });
            }
            if (line.noSearchIndex)
                form.leaveOutSearch();
            // Prints "shown" and flushes at once, so a process waiting on stdout sees it before
            // the run exits with 0.
            FirstPaintWatch painted(&form, [showWindow, screenshot] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                // With --show and no picture: the learning window is built and shown first
                // (its start-up timing).
                if (!showWindow.isEmpty() && screenshot.isEmpty())
                    showWindowForPicture(showWindow);
                QCoreApplication::exit(0);
            });
            // The watch is armed only once the tabs are shown, so paints that come earlier do not
            // count as the window being shown.
            if (quitWhenShown)
                QObject::connect(&form, &MainForm::tabsShown, &form, [&painted] { painted.arm(); });
            form.showMaximized();
            rc = app.exec();
        }
        // Cleared before `opened` goes out of scope at the end of the try block, so g_content
        // never points at a destroyed Content.
        g_content = nullptr;
    } catch (const std::exception& error) {
        g_content = nullptr;
        showException(error);
        rc = 1;
    }
    // Runs on every path after the run folder was created, including the error path.
    TempFiles::removeFolder();
    return rc;
}
