#pragma once

#include "gui/widgets/TAbstractForm.h"

class TNavigatorFrame;

// The help window: one of the built-in help pages (topics 0 to 4) in a browser.
class THelpForm : public TAbstractForm
{
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);
    // Shows HELP<topic>, or HELP0 when there is no such page.
    void LoadTopic(int topic);
    TNavigatorFrame* Navigator() const { return m_navigator; }

private:
    TNavigatorFrame* m_navigator;
};

// Shows help topic `topic` modally.
void ShowHelp(int topic);
