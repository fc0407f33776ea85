#pragma once

#include "gui/widgets/TAbstractForm.h"

#include <memory>

class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TInfoPanel;
class TNavigatorFrame;
class TTrainingProcess;

// The window in which a learner studies one course step by step.
class TTrainingForm : public TAbstractForm
{
    Q_OBJECT
public:
    explicit TTrainingForm(QWidget* parent = nullptr);
    ~TTrainingForm() override;
    int helpTopic() const override { return 2; }

    void SetCourse(int courseId);
    void ShowStep();
    void SyncTree();
    void ApplyCompactMode();

    void Next();
    void Prev();
    // Finishes the course as the content's examination method says.
    void CompleteCourse();
    // The course map; jumps to the step picked there.
    void CourseMap();
    void ShowSolution();
    void ToggleCompact();

    TTrainingProcess* CurrentProcess() const { return m_process.get(); }
    bool CanTest() const { return m_canTest; }
    bool CompactMode() const { return m_compact; }
    TNavigatorFrame* Display() const { return m_display; }
    QTreeWidget* Tree() const { return m_tree; }
    TInfoPanel* InfoPanel() const { return m_info; }
    QPushButton* GoNextButton() const { return m_goNext; }
    QToolButton* NextButton() const { return m_next; }
    QToolButton* PrevButton() const { return m_prev; }
    QPushButton* SolutionButton() const { return m_solution; }
    // The text of a step's node in the tree.
    static QString StepNodeText(const class TProcessStep& step);

protected:
    QMap<QString, QString> storedProperties() const override;
    void restoreProperties(const QMap<QString, QString>& values) override;

private:
    void updateCommands();
    void updateInfo();
    void treeCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    bool handleKey(QKeyEvent* event);
    void handleNavigate(const QString& url);
    QString stepCaption() const;

    std::unique_ptr<TTrainingProcess> m_process;
    bool m_canTest = false;
    bool m_compact = false;
    bool m_syncing = false;
    QTreeWidget* m_tree;
    QSplitter* m_splitter;
    TNavigatorFrame* m_display;
    TInfoPanel* m_info;
    QWidget* m_buttons;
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
void RunTraining(int courseId);
