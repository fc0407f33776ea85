#pragma once

#include "gui/widgets/AbstractForm.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QLabel;
class QPushButton;
class QSpinBox;

namespace zarvic::core {
class TestingProcess;
}

namespace zarvic::gui {
using namespace zarvic::core;

// The progress of a report, with a stop button; one window for the run, hidden between reports.
class ReportProgressWindow : public AbstractForm
{
    Q_OBJECT
public:
    ReportProgressWindow();
    static ReportProgressWindow* instance();
    // Shows the window with the title, the text and the position (at most 100), and lets pending
    // events run; clears the stop flag. It appears centred on its owner.
    void showProgress(const QString& title, const QString& info, int position);
    // Lets pending events run, then tells whether the user asked to stop.
    bool breakSignaled();
    QPushButton* stopButton() const { return m_stop; }
    QProgressBar* bar() const { return m_bar; }

private:
    QLabel* m_caption;
    QLabel* m_info;
    QProgressBar* m_bar;
    QPushButton* m_stop;
    bool m_stopped = false;
};

// The test card dialog: how many questions, shuffled or not; the card opens in the HTML viewer,
// from which it prints or is saved as PDF. Enter makes the report (or presses the focused
// button), Escape closes.
class ReportTestCardWindow : public AbstractForm
{
    Q_OBJECT
public:
    explicit ReportTestCardWindow(QWidget* parent = nullptr);
    ~ReportTestCardWindow() override;
    void setTest(int testId);
    // Builds the card and shows it; a stop during the progress shows nothing.
    void print();
    QSpinBox* maxQty() const { return m_maxQty; }
    QCheckBox* randomOrder() const { return m_random; }
    // The last card built (for tests).
    const QString& lastCard() const { return m_lastCard; }
    // For tests: when set, the card is handed here instead of the viewer.
    static void setCardHook(std::function<void(const QString& html)> hook);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<TestingProcess> m_process;
    QPushButton* m_report;
    QLineEdit* m_test;
    QSpinBox* m_maxQty;
    QCheckBox* m_random;
    QString m_lastCard;
};

// Opens the test card dialog for `testId` (one window for the run).
void showTestCard(int testId);

} // namespace zarvic::gui
