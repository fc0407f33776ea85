#pragma once

#include <QDialog>

class QTreeWidget;

namespace zarvic::core {
class TrainingProcess;
}

namespace zarvic::gui {
using namespace zarvic::core;

// The course map: the course's sections and steps; the learner picks a step to go to.
class SelectTrainingStepForm : public QDialog
{
    Q_OBJECT
public:
    explicit SelectTrainingStepForm(QWidget* parent = nullptr);
    void setProcess(const TrainingProcess& process);
    // The index of the picked step (0 for the course and section nodes); -1 with nothing picked.
    int getSlide() const;
    // Shows the dialog; true when it closed with OK and a node picked.
    bool execute();
    QTreeWidget* tree() const { return m_tree; }

    // For tests: when set, called instead of the modal show; returns whether OK was pressed.
    static void setExecuteHook(std::function<bool(SelectTrainingStepForm&)> hook);

private:
    void accept() override;
    QTreeWidget* m_tree;
};

} // namespace zarvic::gui
