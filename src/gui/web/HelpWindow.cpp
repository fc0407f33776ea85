/*
 * Help window: a form whose only widget is a NavigatorFrame showing the text that resourceText
 * returns for "HELP<topic>". showHelp builds one on the stack over the active window, makes it a
 * top-level window and shows it modally.
 */
#include "gui/web/HelpWindow.h"

#include "core/html/BasicReportExpert.h"
#include "gui/web/NavigatorFrame.h"

#include <QApplication>
#include <QScreen>

namespace zarvic::gui {
using namespace zarvic::core;

HelpForm::HelpForm(QWidget* parent) : AbstractForm(parent)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(tr("Справка"));
    setStorageActive(false);
    m_navigator = new NavigatorFrame(this);
    setCentralWidget(m_navigator);
    resize(760, 620);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void HelpForm::loadTopic(int topic)
{
    QString page = resourceText(QStringLiteral("HELP%1").arg(topic));
    // A topic with no text falls back to topic 0 rather than showing an empty page.
    if (page.isEmpty())
        page = resourceText(QStringLiteral("HELP0"));
    m_navigator->loadHtml(page);
}

void showHelp(int topic)
{
    HelpForm form(QApplication::activeWindow());
    form.setWindowFlag(Qt::Window, true);
    form.loadTopic(topic);
    form.showModal();
}

} // namespace zarvic::gui
