/*
 * Shows a course's sections and steps as a tree in a modal dialog and reports which step the
 * learner picked. setProcess rebuilds the tree from a TrainingProcess and preselects the current
 * step. getSlide reads the index stored on the picked node, and the overridden accept keeps the
 * dialog open while nothing is picked. execute either runs the dialog or calls a process-wide hook
 * in its place.
 */
#include "gui/training/SelectTrainingStepForm.h"

#include "core/learning/TrainingProcess.h"
#include "core/text/TextUtils.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zarvic::gui {
using namespace zarvic::core;

namespace {
// One hook is shared by every dialog instance for the life of the process; an empty function means
// execute shows the dialog.
std::function<bool(SelectTrainingStepForm&)>& executeHook()
{
    static std::function<bool(SelectTrainingStepForm&)> hook;
    return hook;
}

// Data role holding the step index on each node; course and section nodes hold 0.
constexpr int kIndexRole = Qt::UserRole + 1;
} // namespace

void SelectTrainingStepForm::setExecuteHook(std::function<bool(SelectTrainingStepForm&)> hook)
{
    executeHook() = std::move(hook);
}

SelectTrainingStepForm::SelectTrainingStepForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Выберите слайд"));
    auto* layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(19);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_tree);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("O&K"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(tr("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The OK button's connection to &QDialog::accept dispatches to the override, because a pointer
    // to a virtual member dispatches virtually. This lambda also goes through accept, so either
    // way the dialog closes only with a node picked.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    layout->addWidget(buttons);
    resize(520, 560);
}

void SelectTrainingStepForm::setProcess(const TrainingProcess& process)
{
    m_tree->clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon page = style()->standardIcon(QStyle::SP_FileIcon);
    auto* course = new QTreeWidgetItem(QStringList{oneLine(process.courseName())});
    course->setIcon(0, folder);
    course->setData(0, kIndexRole, 0);
    // A first step outside every section is listed straight under the course.
    if (process.stepCount() > 0 && process.stepAt(0)->sectionId == -1) {
        auto* intro = new QTreeWidgetItem(QStringList{oneLine(process.stepAt(0)->title)});
        intro->setIcon(0, page);
        intro->setData(0, kIndexRole, 0);
        course->addChild(intro);
    }
    // The steps of each section in one pass over the steps.
    QHash<int, QTreeWidgetItem*> sections;
    for (int k = 0; k < process.sectionCount(); ++k) {
        auto* section = new QTreeWidgetItem(QStringList{oneLine(process.sectionName(k))});
        section->setIcon(0, folder);
        section->setData(0, kIndexRole, 0);
        course->addChild(section);
        // With repeated section ids, only the first node of that id gets steps.
        if (!sections.contains(process.sectionId(k)))
            sections.insert(process.sectionId(k), section);
    }
    QTreeWidgetItem* current = nullptr;
    for (int i = 0; i < process.stepCount(); ++i) {
        // Steps whose section id has no node are not listed here, including any step outside every
        // section.
        QTreeWidgetItem* section = sections.value(process.stepAt(i)->sectionId);
        if (!section)
            continue;
        auto* step = new QTreeWidgetItem(QStringList{oneLine(process.stepAt(i)->title)});
        step->setIcon(0, page);
        step->setData(0, kIndexRole, i);
        section->addChild(step);
        // stepNo is one-based: with stepNo 3 the node of index 2 is preselected.
        if (!current && i + 1 == process.stepNo())
            current = step;
    }
    m_tree->addTopLevelItem(course);
    m_tree->expandAll();
    // With no current step node nothing is preselected, so getSlide gives -1 until the learner
    // picks.
    if (current)
        m_tree->setCurrentItem(current);
    else
        m_tree->setCurrentItem(nullptr);
}

int SelectTrainingStepForm::getSlide() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item && item->isSelected() ? item->data(0, kIndexRole).toInt() : -1;
}

void SelectTrainingStepForm::accept()
{
    if (getSlide() != -1)
        QDialog::accept();
}

bool SelectTrainingStepForm::execute()
{
    // The hook's answer counts only with a node picked, as on the modal path, where accept needs a
    // pick.
    if (executeHook())
        return executeHook()(*this) && getSlide() != -1;
    m_tree->setFocus();
    return exec() == QDialog::Accepted;
}

} // namespace zarvic::gui
