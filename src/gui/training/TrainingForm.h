#pragma once

#include "gui/widgets/AbstractForm.h"

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zarvic::core {
class ProcessStep;
class TrainingProcess;
} // namespace zarvic::core

namespace zarvic::gui {
using namespace zarvic::core;

class InfoPanel;
class NavigatorFrame;
class StepBar;

// The window in which a learner studies one course step by step.
class TrainingForm : public AbstractForm
{
    Q_OBJECT
public:
    explicit TrainingForm(QWidget* parent = nullptr);
    ~TrainingForm() override;
    int helpTopic() const override { return 2; }

    void setCourse(int courseId);
    void showStep();
    void syncTree();
    void applyCompactMode();

    void next();
    void prev();
    // Finishes the course as the content's examination method says.
    void completeCourse();
    // The course map; jumps to the step picked there.
    void courseMap();
    void showSolution();
    void toggleCompact();

    TrainingProcess* currentProcess() const { return m_process.get(); }
    bool canTest() const { return m_canTest; }
    bool compactMode() const { return m_compact; }
    NavigatorFrame* display() const { return m_display; }
    QTreeWidget* tree() const { return m_tree; }
    InfoPanel* infoPanel() const { return m_info; }
    QPushButton* goNextButton() const { return m_goNext; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* prevButton() const { return m_prev; }
    QPushButton* solutionButton() const { return m_solution; }
    QPushButton* printButton() const { return m_print; }
    // The text of a step's node in the tree.
    static QString stepNodeText(const ProcessStep& step);

protected:
    void showEvent(QShowEvent* event) override;
    QMap<QString, QString> storedProperties() const override;
    void restoreProperties(const QMap<QString, QString>& values) override;

private:
    void updateCommands();
    void updateInfo();
    void treeCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    bool handleKey(QKeyEvent* event);
    void handleNavigate(const QString& url);
    QString stepCaption() const;

    std::unique_ptr<TrainingProcess> m_process;
    bool m_canTest = false;
    bool m_compact = false;
    bool m_syncing = false;
    QTreeWidget* m_tree;
    // The tree's node of each step, and whether it was last drawn as completed (-1: not yet).
    std::vector<QTreeWidgetItem*> m_stepItems;
    std::vector<int> m_stepCompleted;
    QSplitter* m_splitter;
    NavigatorFrame* m_display;
    InfoPanel* m_info;
    StepBar* m_buttons;
    QToolButton* m_prev;
    QToolButton* m_next;
    QLabel* m_compactLink;
    QPushButton* m_goNext;
    QPushButton* m_close;
    QPushButton* m_help;
    QPushButton* m_print;
    QPushButton* m_map;
    QPushButton* m_solution;
};

// Studies course `courseId` in a modal training window.
void runTraining(int courseId);
// The same, at step `stepNo` (one-based) when the course's rule lets the learner reach it now:
// with skipping off, only a step already passed can be reached out of its turn; otherwise the
// learner is told that the step opens in its turn, and the course opens where it would anyway.
void runTrainingAt(int courseId, int stepNo);

} // namespace zarvic::gui
