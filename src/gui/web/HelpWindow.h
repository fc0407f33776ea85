#pragma once

#include "gui/widgets/AbstractForm.h"

namespace zarvic::gui {

class NavigatorFrame;

// The help window: one of the built-in help pages (topics 0 to 4) in a browser.
class HelpForm : public AbstractForm
{
    Q_OBJECT
public:
    explicit HelpForm(QWidget* parent = nullptr);
    // Shows HELP<topic>, or HELP0 when there is no such page.
    void loadTopic(int topic);
    NavigatorFrame* navigator() const { return m_navigator; }

private:
    NavigatorFrame* m_navigator;
};

// Shows help topic `topic` modally.
void showHelp(int topic);

} // namespace zarvic::gui
