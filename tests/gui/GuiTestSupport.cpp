/*
 * Backs the GUI test harness with process-wide state held in function-local statics: one temporary
 * work folder, the recorded desktop requests and message texts, and a queue of dialog answers.
 * prepareProcess must run before the application object exists, because it sets the platform
 * plugin and the XDG folders through the environment. prepareRun then points temporary files at
 * the work folder and replaces the desktop handler and the message answer hook with recorders.
 * clearRecords empties all three lists between tests, and clickElement turns a CSS selector into a
 * real mouse click on the web view.
 */
#include "GuiTestSupport.h"

#include "TestSupport.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/web/NavigatorFrame.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWebEngineView>

using namespace zarvic::gui;

namespace {
// Created on first use and deleted with its contents at process exit; every path the harness hands
// out lies inside it.
QTemporaryDir& work()
{
    static QTemporaryDir dir;
    return dir;
}
QList<int>& answers()
{
    static QList<int> a;
    return a;
}

// Quotes text as a JavaScript string literal so a selector can be spliced into the script,
// escaping only quotes and backslashes; e.g. a"b becomes "a\"b".
QString jsonString(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}
} // namespace

namespace GuiTestSupport {
QStringList& desktopRequests()
{
    static QStringList r;
    return r;
}

QStringList& shownMessages()
{
    static QStringList m;
    return m;
}

void queueAnswer(int modalResult)
{
    answers().append(modalResult);
}

void clearRecords()
{
    desktopRequests().clear();
    shownMessages().clear();
    answers().clear();
}

bool clickElement(NavigatorFrame* frame, const QString& selector, const QString& frameSelector,
                  bool doubleClick)
{
    // The script returns the click point in the view's coordinates, or null when the iframe or the
    // element is missing; for an element inside an iframe, the iframe's box and border are added.
    // x lies at most 8 pixels into the first line box, so a link that wraps is hit on its first
    // line; e.g. a box with left 100 and width 40 gives 100 + min(20, 8) = 108.
    const QString script =
        QStringLiteral("(function(sel, fsel){var doc=document, f=null;"
                       "if(fsel){f=document.querySelector(fsel); if(!f) return null; "
                       "f.scrollIntoView({block:'center'}); doc=f.contentDocument;}"
                       "var e=doc && doc.querySelector(sel); if(!e) return null; "
                       "e.scrollIntoView({block:'center'});"
                       "var ox=0, oy=0; if(f){var fr=f.getBoundingClientRect(); "
                       "ox=fr.left+f.clientLeft; oy=fr.top+f.clientTop;}"
                       "var r=e.getClientRects()[0] || e.getBoundingClientRect();"
                       "return [Math.round(ox+r.left+Math.min(r.width/2, 8)), "
                       "Math.round(oy+r.top+r.height/2)];})(%1, %2)")
            .arg(jsonString(selector), jsonString(frameSelector));
    const QVariantList point = frame->evaluateScript(script).toList();
    // null, or anything other than a pair, means nothing was found.
    if (point.size() != 2)
        return false;
    // The mouse events go to the navigator's focus proxy; when there is none, there is nothing to
    // click.
    QWidget* target = frame->navigator()->focusProxy();
    if (!target)
        return false;
    const QPoint at(point[0].toInt(), point[1].toInt());
    if (doubleClick)
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
    else
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

QString workDir()
{
    return work().path();
}

void prepareProcess()
{
    // Keeps a platform the caller chose, such as a real X server, and falls back to offscreen only
    // when none is set.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    // The runtime folder is created before WebEngine starts and made owner-only, as the
    // runtime-directory convention requires.
    qputenv("XDG_DATA_HOME", (work().path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (work().path() + QStringLiteral("/run")).toLocal8Bit());
    QDir().mkpath(work().path() + QStringLiteral("/run"));
    QFile::setPermissions(work().path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    prepareWebEngine();
}

void prepareRun()
{
    TestSupport::usePrivateTemp(work().path());
    // Every desktop request is recorded and reported as handled, so nothing is actually opened.
    DesktopServices::setHandler([](const QString& request) {
        desktopRequests().append(request);
        return true;
    });
    recordMessages();
}

void recordMessages()
{
    // Each dialog is logged as TITLE|TEXT. Queued answers are used first in, first out; with the
    // queue empty, OK is chosen if the dialog has that button, otherwise Yes.
    MessageDialogs::setAnswerHook([](MessageForm& dialog) {
        shownMessages().append(dialog.windowTitle() + QLatin1Char('|') + dialog.text());
        if (!answers().isEmpty())
            return answers().takeFirst();
        return dialog.button(mbOK) ? int(mrOk) : int(mrYes);
    });
}
} // namespace GuiTestSupport
