#include "GuiTestSupport.h"

#include "TestSupport.h"
#include "shell/DesktopServices.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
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

QString workDir()
{
    return work().path();
}

void prepareProcess()
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    qputenv("XDG_DATA_HOME", (work().path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (work().path() + QStringLiteral("/run")).toLocal8Bit());
    QDir().mkpath(work().path() + QStringLiteral("/run"));
    QFile::setPermissions(work().path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    PrepareWebEngine();
}

void prepareRun()
{
    TestSupport::usePrivateTemp(work().path());
    DesktopServices::setHandler([](const QString& request) {
        desktopRequests().append(request);
        return true;
    });
    MessageDialogs::setAnswerHook([](TMessageForm& dialog) {
        shownMessages().append(dialog.windowTitle() + QLatin1Char('|') + dialog.text());
        if (!answers().isEmpty())
            return answers().takeFirst();
        return dialog.button(mbOK) ? int(mrOk) : int(mrYes);
    });
}
} // namespace GuiTestSupport
