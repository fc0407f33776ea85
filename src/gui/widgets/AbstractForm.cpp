/*
 * Keeps each window's placement and listed properties in the program's settings file and runs
 * windows as modal loops. The first showEvent restores the placement: the geometry stored for the
 * current screen size (or the plain one), the maximised state, and every dotted key passed to
 * restoreProperties. An accepted closeEvent saves the placement and ends the modal loop, and the
 * destructor saves a window that was shown but never saved. showModal either hands the window to
 * the static hook or shows it and blocks in a local QEventLoop until it closes.
 */
#include "gui/widgets/AbstractForm.h"

#include "core/text/IniFile.h"
#include "core/text/TextUtils.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QScreen>
#include <QWindow>

namespace zarvic::gui {
using namespace zarvic::core;

namespace {
// The zarvic.cfg section of a form's placement. The files written by earlier versions of the
// player name it after the form's class with a "T" in front ("[TMainLibForm]"); the name stays,
// without the namespace the class now lives in.
QString placementSection(const QObject* form)
{
    // For "zarvic::gui::MainLibForm" the text after the last ':' is "MainLibForm", giving
    // "TMainLibForm"; a name with no ':' gives lastIndexOf -1, so mid(0) keeps it whole.
    const QString name = QLatin1String(form->metaObject()->className());
    return QLatin1Char('T') + name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

QString rectText(const QRect& r)
{
    // Right and bottom are stored one past the last pixel: a 300x200 rect at (10,20) has right 309
    // and bottom 219 and is written "10,20,310,220".
    return QStringLiteral("%1,%2,%3,%4")
        .arg(r.left())
        .arg(r.top())
        .arg(r.right() + 1)
        .arg(r.bottom() + 1);
}

bool parseRect(const QString& text, QRect& r)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // The inverse of rectText: "10,20,310,220" gives corners (10,20) and (309,219), 300x200 again.
    // "10,20,10,20" gives right 9 before left 10, which is invalid, so it returns false; `r` is
    // written in either case.
    r = QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
    return r.isValid();
}

QString screenSuffix(const QWidget* w)
{
    // Placement is kept per screen size, for example "(1920x1080)"; with no screen at all the
    // suffix is "(0x0)".
    const QScreen* screen = w->screen() ? w->screen() : QApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(0, 0);
    return QStringLiteral("(%1x%2)").arg(size.width()).arg(size.height());
}
} // namespace

AbstractForm::AbstractForm(QWidget* parent) : QMainWindow(parent)
{
    m_closeAction = new QAction(tr("Вы&ход"), this);
    m_closeAction->setToolTip(tr("Закрыть"));
    connect(m_closeAction, &QAction::triggered, this, &QWidget::close);
}

AbstractForm::~AbstractForm()
{
    // Windows that add properties save in their own destructor (saveBeforeDestruction).
    saveBeforeDestruction();
}

QString AbstractForm::settingsFileName()
{
    // The base name of the running executable names the file; an empty name falls back to
    // "zarvic".
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return localDataFolder() + (program.isEmpty() ? QStringLiteral("zarvic") : program) +
           QStringLiteral(".cfg");
}

namespace {
AbstractForm::ModalHook& modalHook()
{
    // A single hook shared by every form, created on first use.
    static AbstractForm::ModalHook hook;
    return hook;
}
} // namespace

void AbstractForm::setModalHook(ModalHook hook)
{
    modalHook() = std::move(hook);
}

void AbstractForm::showModal(bool maximized)
{
    // With a hook set, the window is neither shown nor made modal here; the call returns as soon
    // as the hook returns.
    if (modalHook()) {
        modalHook()(*this);
        return;
    }
    setWindowModality(Qt::ApplicationModal);
    // The window must outlive its close, so the caller can still use it after showModal returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QWidget* owner = ownerWindow(this);
    // m_restored is false before the first show, so the window is centred and showEvent then
    // overrides that with any stored geometry. Without storage it is centred at every show; a
    // restored, stored window keeps its last position.
    if (!maximized && (!m_restored || !m_storageActive))
        centreOnOwner(this, owner);
    if (owner && owner->windowHandle()) {
        // The desktop keeps the window above its owner and places it like a dialog.
        winId();
        windowHandle()->setTransientParent(owner->windowHandle());
    }
    QEventLoop loop;
    // closeEvent quits the loop through this pointer; exec() below blocks until then.
    m_modalLoop = &loop;
    if (maximized)
        showMaximized();
    else
        show();
    loop.exec();
    // Cleared so that a later close of the window, once it is no longer modal, touches no
    // destroyed loop.
    m_modalLoop = nullptr;
}

void AbstractForm::showEvent(QShowEvent* event)
{
    // Only the first show restores, so later shows keep the geometry the learner left.
    if (!m_restored) {
        m_restored = true;
        restorePlacement();
    }
    QMainWindow::showEvent(event);
}

void AbstractForm::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // A close that was ignored neither saves nor ends the modal loop, and the window stays open.
    if (event->isAccepted()) {
        savePlacement();
        if (m_modalLoop)
            m_modalLoop->quit();
    }
}

void AbstractForm::restorePlacement()
{
    if (!m_storageActive)
        return;
    const IniFile ini = IniFile::load(settingsFileName());
    const QString section = placementSection(this);
    QMap<QString, QString> values;
    for (const QString& key : ini.keys(section))
        values.insert(key, ini.value(section, key));
    if (isWindow()) {
        // The key for the current screen size, such as "NormPos(1920x1080)", comes first; the
        // plain "NormPos" holds the last size saved on any screen.
        QString pos = values.value(QStringLiteral("NormPos") + screenSuffix(this));
        if (pos.isEmpty())
            pos = values.value(QStringLiteral("NormPos"));
        QRect rect;
        if (parseRect(pos, rect))
            setGeometry(rect);
        // 3 is the maximised value written by savePlacement; a missing key reads as 0 and leaves
        // the state alone.
        const int show = values.value(QStringLiteral("ShowCmd")).toInt();
        if (show == 3)
            setWindowState(windowState() | Qt::WindowMaximized);
        // A window saved while minimised opens in the normal state.
    }
    QMap<QString, QString> listed;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Placement keys contain no dot, so only listed properties such as "Tree.Height" are
        // passed on.
        if (it.key().contains(QLatin1Char('.')))
            listed.insert(it.key(), it.value());
    }
    if (!listed.isEmpty())
        restoreProperties(listed);
}

void AbstractForm::savePlacement()
{
    // Set even when nothing is stored, so saveBeforeDestruction does not try again.
    m_saved = true;
    if (!m_storageActive)
        return;
    const QString section = placementSection(this);
    const bool window = isWindow();
    // normalGeometry() is the un-maximised rectangle; when it is invalid the current geometry is
    // used.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const int showCmd = isMaximized() ? 3 : isMinimized() ? 2 : 1;
    const int dpi = logicalDpiY();
    const QString suffix = screenSuffix(this);
    const QMap<QString, QString> properties = storedProperties();
    // Every value is read from the window before the update, so the callback touches only the
    // file.
    IniFile::update(settingsFileName(), [&](IniFile& ini) {
        if (window) {
            ini.setValue(section, QStringLiteral("Flags"), QStringLiteral("0"));
            ini.setValue(section, QStringLiteral("ShowCmd"), QString::number(showCmd));
            ini.setValue(section, QStringLiteral("PixelsPerInch"), QString::number(dpi));
            ini.setValue(section, QStringLiteral("MinMaxPos"), QStringLiteral("-1,-1,-1,-1"));
            ini.setValue(section, QStringLiteral("MinMaxPos") + suffix,
                         QStringLiteral("-1,-1,-1,-1"));
            ini.setValue(section, QStringLiteral("NormPos"), rectText(normal));
            ini.setValue(section, QStringLiteral("NormPos") + suffix, rectText(normal));
        }
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            ini.setValue(section, it.key(), it.value());
    });
}

QWidget* ownerWindow(const QWidget* except)
{
    // The result is the top-level window that contains the candidate.
    for (QWidget* candidate : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (candidate && candidate != except && candidate->isVisible())
            return candidate->window();
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* candidate : windows) {
        // Here only visible top-level main windows qualify.
        if (candidate != except && candidate->isVisible() &&
            candidate->windowType() == Qt::Window && qobject_cast<QMainWindow*>(candidate))
            return candidate;
    }
    return nullptr;
}

void centreOnOwner(QWidget* window, const QWidget* owner)
{
    const QScreen* screen =
        owner && owner->screen() ? owner->screen() : QApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect around = owner ? owner->frameGeometry() : area;
    // With no owner and no screen, `around` is empty and the window stays where it is.
    if (around.isEmpty())
        return;
    QRect placed(QPoint(0, 0), window->frameGeometry().size());
    placed.moveCenter(around.center());
    if (!area.isEmpty()) {
        // Clamping keeps the whole frame on the screen. With area 1920x1040 at (0,0), a 800x600
        // frame centred at x 1800 gets left 1401, clamped to min(1401, 1920-800) = 1120.
        placed.moveLeft(
            std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
        placed.moveTop(
            std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
    }
    window->move(placed.topLeft());
}

} // namespace zarvic::gui
