/*
 * Drives the player from standard input for automatic checks. A socket notifier reads stdin,
 * readCommands cuts complete lines and queues each one on the event loop, and run starts tests or
 * presses keys in the visible test window. The constructor installs hooks: message boxes are
 * answered and printed, result views are printed instead of shown, other modal windows run in
 * nested loops, and test events are printed. At the end of input g_ended is set and the
 * application quits.
 */
#include "gui/shell/ScriptedRun.h"

#include "core/learning/TestingProcess.h"
#include "gui/testing/TestingForm.h"
#include "gui/testing/ViewTestingResultForm.h"
#include "gui/web/NavigatorFrame.h"
#include "gui/widgets/MessageDialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace zarvic::gui {
using namespace zarvic::core;

namespace {
// Set once stdin ends; it keeps the modal hook from re-entering its loop, so the application can
// quit.
bool g_ended = false;

// Ends a modal loop of the scripted run when its window hides.
class HideWatch : public QObject
{
public:
    explicit HideWatch(QEventLoop& loop) : m_loop(loop) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Any hide of the watched window ends the loop; the event itself is passed on, never
        // consumed.
        if (event->type() == QEvent::Hide)
            m_loop.quit();
        return false;
    }

private:
    QEventLoop& m_loop;
};

TestingForm* testWindow()
{
    // The first visible TestingForm among the top-level windows, or null when none is shown.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TestingForm*>(w); form && form->isVisible())
            return form;
    return nullptr;
}

int keyOf(const QString& name)
{
    // Digits 1 to 6 map in order onto Qt::Key_1 to Key_6, so "3" gives Key_1 + 2; any other name
    // not listed below gives 0, which run treats as unknown.
    if (name.size() == 1 && name[0] >= QLatin1Char('1') && name[0] <= QLatin1Char('6'))
        return Qt::Key_1 + (name[0].unicode() - '1');
    if (name == QLatin1String("Return"))
        return Qt::Key_Return;
    if (name == QLatin1String("Escape"))
        return Qt::Key_Escape;
    if (name == QLatin1String("Left"))
        return Qt::Key_Left;
    if (name == QLatin1String("Right"))
        return Qt::Key_Right;
    return 0;
}
} // namespace

ScriptedRun::ScriptedRun(QObject* parent) : QObject(parent)
{
    MessageDialogs::setAnswerHook([](MessageForm& dialog) {
        say(QStringLiteral("message ") + dialog.windowTitle() + QLatin1Char('|') +
            QString(dialog.text()).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove('\r'));
        // Accepts with OK when the dialog has that button, otherwise answers Yes.
        return dialog.button(mbOK) ? int(mrOk) : int(mrYes);
    });
    AbstractForm::setModalHook([](AbstractForm& form) {
        // A result view is printed, never shown: rate 87.5 and status 6 print "result 87.50 6";
        // without a process both are 0.
        if (auto* view = qobject_cast<ViewTestingResultForm*>(&form)) {
            const TestingProcess* p = view->process();
            say(QStringLiteral("result %1 %2")
                    .arg(p ? double(p->rate) : 0.0, 0, 'f', 2)
                    .arg(p ? int(p->status()) : 0));
            return;
        }
        // Any other window runs as a modal one would, until it is closed.
        form.setWindowModality(Qt::ApplicationModal);
        form.show();
        // QCoreApplication::exit ends this nested loop as well, and g_ended then keeps it from
        // being entered again; a loop that ends while the form is still visible is simply entered
        // again.
        while (form.isVisible() && !g_ended) {
            QEventLoop loop;
            HideWatch watch(loop);
            form.installEventFilter(&watch);
            loop.exec();
            form.removeEventFilter(&watch);
        }
    });
    TestingForm::setObserver([](const QString& event) { say(event); });
    // Watches descriptor 0; readCommands runs each time data or the end of input arrives.
    m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_input, &QSocketNotifier::activated, this, &ScriptedRun::readCommands);
}

ScriptedRun::~ScriptedRun()
{
    TestingForm::setObserver({});
    AbstractForm::setModalHook({});
}

void ScriptedRun::say(const QString& line)
{
    // One UTF-8 line, flushed at once so a reading script sees it without waiting for the buffer.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void ScriptedRun::readCommands()
{
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // End of input (0) or a read error ends the run: the notifier is disabled so it stops firing,
    // and exit(0) leaves the event loops.
    if (n <= 0) {
        m_input->setEnabled(false);
        g_ended = true;
        QCoreApplication::exit(0);
        return;
    }
    // Bytes may arrive split anywhere; "key 1\nke" queues "key 1" and keeps "ke" in m_pending
    // until its line feed comes. trimmed also drops a trailing carriage return.
    m_pending.append(buffer, qsizetype(n));
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString command = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        // Each action runs from the event loop, as a click's handling would.
        QTimer::singleShot(0, this, [this, command] { run(command); });
    }
}

void ScriptedRun::run(const QString& command)
{
    // The first space splits verb from argument: "key Return" gives "key" and "Return"; a missing
    // or non-numeric test or course ID becomes 0 through toInt.
    const QString verb = command.section(QLatin1Char(' '), 0, 0);
    const QString argument = command.section(QLatin1Char(' '), 1);
    try {
        if (verb == QLatin1String("test")) {
            runTest(argument.toInt());
        } else if (verb == QLatin1String("course")) {
            runCourseTest(argument.toInt());
        } else if (verb == QLatin1String("key")) {
            TestingForm* form = testWindow();
            const int key = keyOf(argument);
            // Keys are sent to the focus proxy of the test window's inner navigator, where a
            // keyboard's keys would land.
            QWidget* target = form ? form->navigator()->navigator()->focusProxy() : nullptr;
            if (!target || key == 0) {
                say(QStringLiteral("error no window or key: ") + command);
                return;
            }
            // Digit keys carry their digit as text and the others carry none, as a real key press
            // would.
            const QString text = key >= Qt::Key_1 && key <= Qt::Key_6 ? argument : QString();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
        } else {
            say(QStringLiteral("error unknown command: ") + command);
        }
    } catch (const std::exception& error) {
        showException(error);
    }
}

} // namespace zarvic::gui
