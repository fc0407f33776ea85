/*
 * Runs one course in a window: a tree of its sections and steps beside the step's page in a
 * NavigatorFrame. setCourse builds a TrainingProcess and the tree, offers to resume, then calls
 * syncTree and showStep. Every move, whether from buttons, keys, the tree, the course map or a
 * step: link, sets the process's current step. showStep then renders the page, saves progress and
 * refreshes the info and commands, and syncTree selects the step's node. m_syncing marks
 * selections made by code so treeCurrentChanged ignores them; m_stepItems and m_stepCompleted tie
 * each step index to its node and last drawn state.
 */
#include "gui/training/TrainingForm.h"

#include "core/learning/CourseProgress.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/library/DocumentViewers.h"
#include "gui/library/PagePrinting.h"
#include "gui/testing/TestingForm.h"
#include "gui/training/SelectTrainingStepForm.h"
#include "gui/web/HelpWindow.h"
#include "gui/web/NavigatorFrame.h"
#include "gui/widgets/InfoPanel.h"
#include "gui/widgets/MessageDialogs.h"
#include "gui/widgets/StepBar.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace zarvic::gui {
using namespace zarvic::core;

namespace {
Q_LOGGING_CATEGORY(lcProgress, "zarvic.progress", QtWarningMsg)

enum NodeRole
{
    // Each node keeps its step index (-1 for course and section nodes), its section id (-1 outside
    // every section) and its kind.
    StepRole = Qt::UserRole + 1,
    SectionRole,
    KindRole
};
enum NodeKind
{
    kindCourse = 0,
    kindSection = 1,
    kindStep = 2
};

// Built once from the application style on the first call and shared by every passed step.
QIcon passedMark()
{
    static const QIcon mark = QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
    return mark;
}

// Returns a node with no parent; the caller adds it to a parent or to the tree, which then owns
// it. Course and section nodes are bold and blue so they stand apart from steps.
QTreeWidgetItem* makeNode(const QString& text, int step, int section, int kind)
{
    auto* item = new QTreeWidgetItem(QStringList{oneLine(text)});
    item->setData(0, StepRole, step);
    item->setData(0, SectionRole, section);
    item->setData(0, KindRole, kind);
    item->setToolTip(0, oneLine(text, 4 * kLabelChars));
    if (kind != kindStep) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        item->setForeground(0, QColor(28, 56, 226));
    }
    return item;
}
} // namespace

QString TrainingForm::stepNodeText(const ProcessStep& step)
{
    // The label comes from the start of the text: a slide of millions of characters gives
    // its label as fast as a short one.
    constexpr qsizetype kLabelSource = 64 * 1024;
    const QString text = oneLine(stripTags(step.content.left(kLabelSource)), 4 * kLabelChars);
    // Steps of type stIntro, stProps and stOutro, and steps whose content has no text left after
    // stripping tags, are labelled with their title.
    if (text.isEmpty() || step.stepType == stIntro || step.stepType == stProps ||
        step.stepType == stOutro)
        return step.title;
    return text;
}

TrainingForm::TrainingForm(QWidget* parent) : AbstractForm(parent)
{
    setObjectName(QStringLiteral("TrainingForm"));
    setWindowTitle(tr("Zarvic - обучение"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setWordWrap(true);
    m_tree->setMinimumWidth(120);
    m_display = new NavigatorFrame(this);
    m_display->setObjectName(QStringLiteral("Display"));
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_display);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Starting widths of tree and page; restoreProperties may replace them.
    m_splitter->setSizes({260, 900});
    layout->addWidget(m_splitter, 1);

    m_info = new InfoPanel(this);
    layout->addWidget(m_info);

    m_buttons = new StepBar(this, 12);
    m_prev = m_buttons->prevButton();
    m_next = m_buttons->nextButton();
    m_help = m_buttons->helpButton();
    m_goNext = m_buttons->goNextButton();
    m_close = m_buttons->closeButton();
    m_compactLink = new QLabel(m_buttons);
    m_compactLink->setObjectName(QStringLiteral("lbMakeItCompact"));
    m_buttons->addLeft(m_compactLink, 12);
    m_map = new QPushButton(tr("Оглавление"), m_buttons);
    m_map->setToolTip(tr("Оглавление курса (Ctrl+G)"));
    m_buttons->addRight(m_map);
    m_print = new QPushButton(tr("Печать"), m_buttons);
    m_buttons->addRight(m_print);
    layout->addWidget(m_buttons);
    setCentralWidget(central);

    // A child of the display, so it floats over the page; showStep shows it only for question
    // steps with a solution and places it.
    m_solution = new QPushButton(QStringLiteral("?"), m_display);
    m_solution->setObjectName(QStringLiteral("bnSolution"));
    m_solution->setToolTip(tr("Дополнительные сведения по этому вопросу"));
    m_solution->setCursor(Qt::PointingHandCursor);
    m_solution->setFixedSize(48, 48);
    m_solution->hide();

    connect(m_prev, &QToolButton::clicked, this, &TrainingForm::prev);
    connect(m_next, &QToolButton::clicked, this, &TrainingForm::next);
    // One button both moves on and, at the last step, finishes; updateCommands gives it the
    // matching label.
    connect(m_goNext, &QPushButton::clicked, this, [this] {
        if (m_process && m_process->canMoveNext())
            next();
        else
            completeCourse();
    });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_help, &QPushButton::clicked, this, [] { showHelp(2); });
    connect(m_print, &QPushButton::clicked, this, [this] { showPrintPreview(*m_display, this); });
    connect(m_map, &QPushButton::clicked, this, &TrainingForm::courseMap);
    connect(m_solution, &QPushButton::clicked, this, &TrainingForm::showSolution);
    connect(m_compactLink, &QLabel::linkActivated, this, &TrainingForm::toggleCompact);
    // Also fires on selections made by code; m_syncing lets treeCurrentChanged tell them apart.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TrainingForm::treeCurrentChanged);
    auto* mapShortcut = new QAction(this);
    mapShortcut->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    connect(mapShortcut, &QAction::triggered, this, &TrainingForm::courseMap);
    addAction(mapShortcut);
    closeAction()->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(closeAction());

    connect(m_display, &NavigatorFrame::linkActivated, this, &TrainingForm::handleNavigate);
    // Keys in the page reach handleKey; keys it does not handle are left unaccepted.
    connect(m_display, &NavigatorFrame::keyPressed, this, [this](QKeyEvent* event) {
        if (handleKey(event))
            event->accept();
    });
    applyCompactMode();
    resize(1200, 820);
}

TrainingForm::~TrainingForm()
{
    saveBeforeDestruction();
}

void TrainingForm::setCourse(int courseId)
{
    // Replaces any earlier process. m_syncing stays set while the tree is cleared and rebuilt, so
    // the selection changes this causes are ignored.
    m_process = std::make_unique<TrainingProcess>(*g_content, courseId);
    m_syncing = true;
    m_tree->clear();
    m_stepItems.clear();
    m_stepCompleted.clear();
    // The nodes are linked before the view sees them: it then lays them out once.
    auto* course = makeNode(m_process->courseName(), -1, -1, kindCourse);
    QHash<int, QTreeWidgetItem*> sections;
    // A section node is made at the first step of that section, so sections follow step order, and
    // steps outside every section hang straight under the course. Example: section ids 5, 5, -1, 7
    // give section 5 with two steps, then the third step, then section 7.
    for (int i = 0; i < m_process->stepCount(); ++i) {
        const ProcessStep* step = m_process->stepAt(i);
        QTreeWidgetItem* parent = course;
        if (step->sectionId != -1) {
            parent = sections.value(step->sectionId);
            if (!parent) {
                parent = makeNode(m_process->sectionNameById(step->sectionId), -1, step->sectionId,
                                  kindSection);
                course->addChild(parent);
                sections.insert(step->sectionId, parent);
            }
        }
        // StepRole maps a node to its step index and m_stepItems[i] maps index i back to its node;
        // both follow step order.
        auto* item = makeNode(stepNodeText(*step), i, step->sectionId, kindStep);
        parent->addChild(item);
        m_stepItems.push_back(item);
    }
    // -1 means not drawn yet, so the first updateCommands styles every node.
    m_stepCompleted.assign(m_stepItems.size(), -1);
    m_tree->addTopLevelItem(course);
    course->setExpanded(true);
    m_syncing = false;
    std::unique_ptr<TestingProcess> test = TestingProcess::create(*g_content, courseId);
    // Whether the course has test steps; this picks the finish button's label and whether
    // completeCourse runs a test.
    m_canTest = test->stepCount() > 0;
    // Set first so that declining the resume question leaves the learner at the start.
    m_process->firstStep();
    // Where the learner was: the steps shown before count as shown, and the learner may go
    // on from the last one.
    const CourseResumePoint resume = loadCourseProgress(*m_process);
    // resume.step is a zero-based index shown one-based; 0 or less asks nothing. Example: 4 asks
    // about step 5, and the current step is set before stepCaption reads it.
    if (resume.step > 0) {
        m_process->setCurrentStep(m_process->stepAt(resume.step));
        const QString text =
            tr("Продолжить с шага %1 «%2»?").arg(resume.step + 1).arg(stepCaption());
        if (askUser(text, tr("Продолжение обучения"), mkConfirmation) != mrYes)
            m_process->firstStep();
    }
    syncTree();
    showStep();
}

void TrainingForm::showStep()
{
    if (!m_process || !m_process->currentStep())
        return;
    // Progress is saved on every step shown, so the resume point follows the last step shown.
    m_display->loadHtml(buildStepPage(*m_process));
    try {
        saveCourseProgress(*m_process);
    } catch (const std::exception& error) {
        // The course goes on; only the place to continue from next time is not kept.
        qCWarning(lcProgress) << error.what();
    }
    const ProcessStep* step = m_process->currentStep();
    m_solution->setVisible(step->stepType == stQuestion && !step->solution.isEmpty());
    // Placed 75 px from the display's right edge on each show, as the display's width may have
    // changed; raise keeps it above the page view.
    m_solution->move(m_display->width() - 75, 12);
    m_solution->raise();
    updateInfo();
    updateCommands();
}

void TrainingForm::syncTree()
{
    if (!m_process)
        return;
    // stepNo is one-based; with no step, or a number beyond the nodes, nothing is selected.
    const int index = m_process->stepNo() - 1;
    if (index < 0 || index >= int(m_stepItems.size()))
        return;
    // Marked as code so treeCurrentChanged neither shows the step again nor applies the skipping
    // rule to it.
    m_syncing = true;
    m_tree->setCurrentItem(m_stepItems[size_t(index)]);
    m_tree->scrollToItem(m_stepItems[size_t(index)], QAbstractItemView::PositionAtCenter);
    m_syncing = false;
}

void TrainingForm::treeCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // Ignores code-made selections, a cleared tree, and course or section nodes.
    if (m_syncing || !current || !m_process)
        return;
    if (current->data(0, KindRole).toInt() != kindStep)
        return;
    ProcessStep* step = m_process->stepAt(current->data(0, StepRole).toInt());
    // Without skipping, the learner reaches only steps already shown through the tree.
    if (!g_content->trainingConditions.skipping && step && step->status != ssCompleted) {
        m_syncing = true;
        m_tree->setCurrentItem(previous);
        m_syncing = false;
        // Say why, beside the step, without a window in the way.
        const QRect rect = m_tree->visualItemRect(current);
        QToolTip::showText(m_tree->viewport()->mapToGlobal(rect.bottomLeft()),
                           tr("Этот шаг откроется, когда Вы дойдете до него по порядку: "
                              "нажимайте «Дальше»."),
                           m_tree);
        return;
    }
    if (step && m_process->canMove(step)) {
        m_process->setCurrentStep(step);
        showStep();
    }
}

void TrainingForm::next()
{
    // At the last step nothing happens here; the goNext button handles finishing.
    if (!m_process || !m_process->canMoveNext())
        return;
    m_process->nextStep();
    showStep();
    syncTree();
}

void TrainingForm::prev()
{
    if (!m_process || !m_process->canMovePrev())
        return;
    m_process->prevStep();
    showStep();
    syncTree();
}

// There are three outcomes. A verbal exam gets a message and the window stays open. A test or
// course exam with test steps hides the window, runs the test and closes the window. Anything
// else, including a course exam without test steps, asks whether to continue and closes on any
// answer but yes.
void TrainingForm::completeCourse()
{
    if (!m_process)
        return;
    const ExamType method = g_content->examMethod;
    if (method == etVerbal) {
        informUser(tr("Вы завершили изучение материалов курса. Сейчас Вы должны пройти "
                      "собеседование, после чего "
                      "обучение будет завершено."),
                   applicationTitle(), mkInformation);
        return;
    }
    if ((method == etTest || method == etCourse) && m_canTest) {
        const int courseId = m_process->courseId();
        // Hidden first so the training window stays out of sight during the test, and closed once
        // runCourseTest returns.
        hide();
        runCourseTest(courseId);
        close();
        return;
    }
    if (askUser(tr("Вы завершили изучение материалов курса.\r\nПродолжить обучение?")) != mrYes)
        close();
}

void TrainingForm::courseMap()
{
    if (!m_process)
        return;
    // execute is false on cancel. Course and section nodes give index 0, so picking one goes to
    // the first step if canMove allows it.
    SelectTrainingStepForm dialog(this);
    dialog.setProcess(*m_process);
    if (!dialog.execute())
        return;
    ProcessStep* step = m_process->stepAt(dialog.getSlide());
    if (step && m_process->canMove(step)) {
        m_process->setCurrentStep(step);
        showStep();
        syncTree();
    }
}

void TrainingForm::showSolution()
{
    if (!m_process || !m_process->currentStep())
        return;
    showTextDocument({buildSolutionPage(*m_process)},
                     tr("Дополнительные сведения по этому вопросу"));
}

void TrainingForm::toggleCompact()
{
    m_compact = !m_compact;
    applyCompactMode();
}

void TrainingForm::applyCompactMode()
{
    // The link's href is not examined: any click toggles.
    m_compactLink->setText(m_compact ? tr("<a href=\"normal\">Обычный вид</a>")
                                     : tr("<a href=\"compact\">Компактный вид</a>"));
    m_tree->setVisible(!m_compact);
    m_info->setVisible(!m_compact);
    // Compact mode hides the tree and the info panel and shortens the button bar from 54 to 45
    // pixels.
    m_buttons->setFixedHeight(m_compact ? 45 : 54);
}

QString TrainingForm::stepCaption() const
{
    const ProcessStep* step = m_process->currentStep();
    if (!step)
        return QString();
    switch (step->stepType) {
    case stIntro:
    case stOutro:
        // Intro and outro steps inside a section carry the section's name before their title.
        if (step->sectionId == -1)
            return step->title;
        return tr("Тема") + QStringLiteral(": ") + m_process->currentSection() +
               QStringLiteral(" -  ") + step->title;
    case stQuestion:
        return tr("Вопрос") + QStringLiteral(" N ") + step->title;
    default:
        return step->title;
    }
}

void TrainingForm::updateInfo()
{
    if (!m_process || !m_process->currentStep())
        return;
    // Example: the third step of 12 reads "3 из 12." followed by the caption.
    m_info->setRows({{tr("Курс"), m_process->courseName()},
                     {tr("Тема"), m_process->currentSection()},
                     {tr("Шаг"), tr("%1 из %2. %3")
                                     .arg(m_process->stepNo())
                                     .arg(m_process->stepCount())
                                     .arg(stepCaption())}});
}

void TrainingForm::updateCommands()
{
    // The move buttons are hidden, not disabled, when they cannot move.
    const bool canNext = m_process && m_process->canMoveNext();
    const bool canPrev = m_process && m_process->canMovePrev();
    m_next->setVisible(canNext);
    m_prev->setVisible(canPrev);
    m_goNext->setText(canNext ? tr("Дальше") : (m_canTest ? tr("Тестирование") : tr("Завершить")));
    // Steps not yet shown are drawn in a dimmer colour; only the steps whose state changed
    // are drawn again.
    if (!m_process)
        return;
    // Example: when step 4 becomes completed, only its node is restyled; nodes whose cached state
    // matches are skipped.
    for (size_t i = 0; i < m_stepItems.size(); ++i) {
        const ProcessStep* step = m_process->stepAt(int(i));
        const int completed = step && step->status == ssCompleted ? 1 : 0;
        if (m_stepCompleted[i] == completed)
            continue;
        m_stepCompleted[i] = completed;
        QTreeWidgetItem* item = m_stepItems[i];
        // Completed steps use the palette's text colour and a mark; the others are grey and italic
        // with no icon.
        item->setForeground(0, completed ? palette().text().color() : QColor(51, 51, 51));
        // Steps passed, in this run or an earlier one, carry a mark.
        item->setIcon(0, completed ? passedMark() : QIcon());
        QFont font = item->font(0);
        font.setItalic(!completed);
        item->setFont(0, font);
    }
}

bool TrainingForm::handleKey(QKeyEvent* event)
{
    // Both press and release of the handled keys are consumed, but only a press acts, so one
    // keystroke moves once. With Alt or Ctrl held, the move keys are passed on unhandled.
    const bool press = event->type() == QEvent::KeyPress;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_PageDown:
    case Qt::Key_Right:
        if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
            return false;
        if (press)
            next();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
            return false;
        if (press)
            prev();
        return true;
    case Qt::Key_Escape:
        if (press)
            close();
        return true;
    default:
        return false;
    }
}

void TrainingForm::handleNavigate(const QString& url)
{
    // A step: link names a zero-based step index in its host or, when the host is empty, in its
    // path; text that is not a number does nothing. Other links go to
    // NavigatorFrame::openLinkByDefault.
    const UrlParts parts = splitUrl(url);
    if (parts.protocol == QLatin1String("step")) {
        bool ok = false;
        const int index = (parts.host.isEmpty() ? parts.path : parts.host).toInt(&ok);
        ProcessStep* step = ok ? m_process->stepAt(index) : nullptr;
        if (step && index >= 0 && m_process->canMove(step)) {
            m_process->setCurrentStep(step);
            showStep();
            syncTree();
        }
        return;
    }
    NavigatorFrame::openLinkByDefault(url);
}

void TrainingForm::showEvent(QShowEvent* event)
{
    AbstractForm::showEvent(event);
    // The page takes the keys as soon as the window shows: arrows move between steps.
    QTimer::singleShot(0, m_display->navigator(),
                       [view = m_display->navigator()] { view->setFocus(Qt::OtherFocusReason); });
}

QMap<QString, QString> TrainingForm::storedProperties() const
{
    // Saves the tree pane's width and the compact flag as "1" or "0".
    return {{QStringLiteral("Tree.Width"), QString::number(m_splitter->sizes().value(0))},
            {QStringLiteral("COMPACT"), m_compact ? QStringLiteral("1") : QStringLiteral("0")}};
}

void TrainingForm::restoreProperties(const QMap<QString, QString>& values)
{
    bool ok = false;
    // A width that is missing, not a number or under the tree's 120-pixel minimum is ignored. The
    // page gets the rest but at least 400: with width 300, a 1000-pixel splitter gives 300 and
    // 700, and a 600-pixel one gives 300 and 400.
    const int width = values.value(QStringLiteral("Tree.Width")).toInt(&ok);
    if (ok && width >= 120)
        m_splitter->setSizes({width, std::max(400, m_splitter->width() - width)});
    // Any value other than "1" means the normal view.
    m_compact = values.value(QStringLiteral("COMPACT")) == QLatin1String("1");
    applyCompactMode();
}

void runTraining(int courseId)
{
    // Step 1 means no jump: the course opens where setCourse left it.
    runTrainingAt(courseId, 1);
}

void runTrainingAt(int courseId, int stepNo)
{
    // The form lives on the stack for the modal run; Qt::Window makes it a top-level window
    // despite its parent.
    TrainingForm form(QApplication::activeWindow());
    form.setWindowFlag(Qt::Window, true);
    form.setCourse(courseId);
    TrainingProcess* process = form.currentProcess();
    // A stepNo of 1, or one beyond the course, makes no jump. Example: stepNo 5 looks at index 4.
    if (process && stepNo > 1 && stepNo <= process->stepCount()) {
        ProcessStep* step = process->stepAt(stepNo - 1);
        // Without skipping, only a step already passed can be reached out of its turn.
        const bool reachable =
            g_content && (g_content->trainingConditions.skipping || step->status == ssCompleted);
        if (reachable && process->canMove(step)) {
            process->setCurrentStep(step);
            form.showStep();
            form.syncTree();
        } else {
            // A refusal only informs; the window still opens at the step setCourse chose.
            informUser(QCoreApplication::translate("TrainingForm",
                                                   "Шаг %1 курса «%2» откроется, когда Вы дойдете "
                                                   "до него по порядку: в этом курсе шаги "
                                                   "проходятся один за другим.")
                           .arg(stepNo)
                           .arg(process->courseName()),
                       mkInformation);
        }
    }
    form.showModal(true);
}

} // namespace zarvic::gui
