#pragma once

#include "gui/web/NavigatorFrame.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace zarvic::gui {

// The program's end of the channel; only the page script in the program's isolated world holds
// the other end.
class LinkBridge : public QObject
{
    Q_OBJECT
public:
    explicit LinkBridge(NavigatorFrame* frame) : QObject(frame), m_frame(frame) {}
    Q_INVOKABLE void linkClicked(const QString& href)
    {
        // Leave the script's call before acting: a command may open a modal window.
        QTimer::singleShot(0, m_frame, [frame = m_frame, href] { frame->handleLink(href); });
    }
    Q_INVOKABLE void choiceChanged(int sum) { emit m_frame->choiceChanged(sum); }
    Q_INVOKABLE void formDoubleClicked(const QString&)
    {
        QTimer::singleShot(0, m_frame, [frame = m_frame] { emit frame->formDoubleClicked(); });
    }

private:
    NavigatorFrame* m_frame;
};

} // namespace zarvic::gui
