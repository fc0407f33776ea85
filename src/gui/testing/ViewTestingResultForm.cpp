/*
 * Shows the outcome of one testing process in a tabbed window and lets the learner export their
 * result history or request a certificate. fill() rebuilds the results, analysis and advice tables
 * from the process and decides which tabs are visible; view() then shows the window modally. The
 * certificate tab is laid out by hand in layoutCertificate(), which runs again whenever the window
 * or that page is resized. The seven request fields are remembered between runs through
 * storedProperties() and restoreProperties(). showTestingResult() keeps a single window for the
 * whole run and reuses it for every attempt.
 */
#include "gui/testing/ViewTestingResultForm.h"

#include "core/base/ZarvicError.h"
#include "core/learning/TestingProcess.h"
#include "core/learning/XapiExport.h"
#include "core/package/Content.h"
#include "core/settings/ProgramSettings.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/web/HelpWindow.h"
#include "gui/widgets/MessageDialogs.h"
#include "gui/widgets/TreeItems.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <vector>

namespace zarvic::gui {
using namespace zarvic::core;

namespace {
// Act groups deeper than this are shown collapsed.
constexpr int kExpandedLevels = 32;

// The QPointer goes null once the window is deleted, so showTestingResult() then builds a new one.
QPointer<ViewTestingResultForm>& instance()
{
    static QPointer<ViewTestingResultForm> form;
    return form;
}

// Flat, read-only, word-wrapped tables; callers turn branch decoration back on where rows nest.
QTreeWidget* makeTable(const QStringList& headers, QWidget* parent)
{
    auto* table = new QTreeWidget(parent);
    table->setHeaderLabels(headers);
    table->setRootIsDecorated(false);
    table->setItemsExpandable(false);
    table->setWordWrap(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// Splits a 0xRRGGBB value into its channels; for example 0xC03000 gives red 192, green 48, blue 0.
// Any bits above the low 24 are ignored.
QColor colorOf(unsigned rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

struct EditSpec
{
    const char* name;
    const char* caption;
};
// Seven fields whose order is the order of m_edits. layoutCertificate() places them three to a
// line by index, so the seventh (the address) starts the third line alone.
const EditSpec kEdits[] = {
    {"edLName", QT_TRANSLATE_NOOP("ViewTestingResultForm", "Фамилия:")},
    {"edFName", QT_TRANSLATE_NOOP("ViewTestingResultForm", "Имя:")},
    {"edPName", QT_TRANSLATE_NOOP("ViewTestingResultForm", "Отчество:")},
    {"edPhone", QT_TRANSLATE_NOOP("ViewTestingResultForm", "Контактный телефон:")},
    {"edCity", QT_TRANSLATE_NOOP("ViewTestingResultForm", "Город:")},
    {"edPostalCode", QT_TRANSLATE_NOOP("ViewTestingResultForm", "Почтовый индекс:")},
    {"edAddr", QT_TRANSLATE_NOOP("ViewTestingResultForm", "Адрес:")},
};
} // namespace

ViewTestingResultForm::ViewTestingResultForm(QWidget* parent) : AbstractForm(parent)
{
    setObjectName(QStringLiteral("ViewTestingResultForm"));
    setWindowTitle(tr("Просмотр результата обучения"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 0);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages, 1);

    // Column 0 starts at 303 pixels; resizeEvent() hands the rest of the viewport to the value
    // column.
    m_results = makeTable({tr("Параметр"), tr("Значение")}, this);
    m_results->setHeaderHidden(true);
    m_results->setColumnWidth(0, 303);
    m_results->setRootIsDecorated(true);
    m_analysis = makeTable({tr("Тема"), tr("Рейтинг"), tr("Кол-во ответов")}, this);
    m_advices = makeTable({tr("Нормативный акт"), tr("Кол-во ошибок")}, this);
    m_advices->setRootIsDecorated(true);
    // The names take the width the window has; the numbers as much as they need.
    for (QTreeWidget* table : {m_analysis, m_advices}) {
        QHeaderView* header = table->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < table->columnCount(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // The page members are the tables themselves, so each tab is its table.
    m_resultsPage = m_results;
    m_analysisPage = m_analysis;
    m_advicePage = m_advices;
    m_pages->addTab(m_results, tr("Результаты"));
    m_pages->addTab(m_analysis, tr("Анализ"));
    m_pages->addTab(m_advices, tr("Рекомендации"));

    m_certificatePage = new QWidget(this);
    auto* picture = new QLabel(m_certificatePage);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(64, 64));
    picture->setGeometry(12, 12, 100, 71);
    m_certInfo = new QLabel(m_certificatePage);
    m_certInfo->setWordWrap(true);
    m_certInfo->setText(tr(
        "Поздравляем, Вы успешно прошли курс! Теперь Вы вправе получить сертификат, удостоверяющий "
        "успешное изучение материала. (*)\nДля получения сертификата предпримите следующие шаги:\n"
        "1) Заполните личные прилагаемую форму и нажмите кнопку \"Отправить запрос\"\n"
        "2) Программа сформирует и отправит в Агентство электронное письмо с запросом. Специалисты "
        "Агентства свяжутся с Вами по остальным вопросам.\n"
        "*) Вам придется возместить расходы по оформлению и пересылке сертификата."));
    // Every edit re-runs updateSend() on each keystroke, so the send button follows the fields as
    // they are filled.
    for (const EditSpec& spec : kEdits) {
        auto* label = new QLabel(tr(spec.caption), m_certificatePage);
        auto* edit = new QLineEdit(m_certificatePage);
        edit->setObjectName(QLatin1String(spec.name));
        label->setBuddy(edit);
        connect(edit, &QLineEdit::textChanged, this, &ViewTestingResultForm::updateSend);
        m_edits.append({label, edit});
    }
    m_send = new QPushButton(tr("Оправить запрос"), m_certificatePage);
    m_send->setObjectName(QStringLiteral("bnSendAction"));
    connect(m_send, &QPushButton::clicked, this, &ViewTestingResultForm::send);
    m_layout.setColumns(3);
    m_layout.topMargin = 110;
    m_layout.bottomMargin = 4;
    m_pages->addTab(m_certificatePage, tr("Сертификат"));
    // The page's own resizes reach eventFilter(), which lays the page out again.
    m_certificatePage->installEventFilter(this);
    // Index 3 is the certificate tab added just above.
    m_pages->tabBar()->setTabTextColor(3, QColor(0xC0, 0x30, 0x00));

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(54);
    auto* row = new QHBoxLayout(bottom);
    auto* help = new QPushButton(tr("Справка"), bottom);
    auto* close = new QPushButton(tr("Закрыть"), bottom);
    close->setObjectName(QStringLiteral("bnCancel"));
    auto* exportButton = new QPushButton(tr("Выгрузить историю…"), bottom);
    exportButton->setObjectName(QStringLiteral("bnExport"));
    exportButton->setToolTip(tr("Сохранить историю результатов в файле: утверждения xAPI для "
                                "системы учета обучения или таблица CSV"));
    row->addWidget(help);
    row->addStretch(1);
    row->addWidget(exportButton);
    row->addWidget(close);
    layout->addWidget(bottom);
    setCentralWidget(central);
    connect(help, &QPushButton::clicked, this, [] { showHelp(4); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The file format is chosen inside exportHistory() by the extension of the path, not by the
    // filter picked in the dialog. Errors are shown to the learner and leave the window open.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        QString filter;
        const QString path = QFileDialog::getSaveFileName(
            this, tr("Выгрузить историю результатов"), QStringLiteral("zarvic-results.json"),
            tr("Утверждения xAPI (*.json);;Таблица CSV (*.csv)"), &filter);
        if (path.isEmpty())
            return;
        try {
            exportHistory(path);
        } catch (const std::exception& error) {
            showException(error);
        }
    });
    // Adding the action to the window makes the Escape shortcut work anywhere in it.
    closeAction()->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(closeAction());
    resize(760, 560);
    updateSend();
}

ViewTestingResultForm::~ViewTestingResultForm()
{
    saveBeforeDestruction();
    // Takes the advice rows out of the view and passes them to freeTreeItems before the view is
    // destroyed.
    freeTreeItems(m_advices->invisibleRootItem()->takeChildren());
}

void ViewTestingResultForm::exportHistory(const QString& path)
{
    QByteArray bytes;
    // Only a name ending in ".csv", in any letter case, gives the CSV table; any other name gives
    // xAPI JSON.
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        bytes = resultsCsv(loadAllTestResults());
    } else {
        const CertificateFields f = fields();
        // The learner name joins the non-blank, trimmed name fields with single spaces; fields
        // "A", "  " and "B" give "A B". When all three are blank the name is empty.
        QStringList name;
        for (const QString& part : {f.lastName, f.firstName, f.patronymic})
            if (!part.trimmed().isEmpty())
                name.append(part.trimmed());
        // Entries recorded before the attempt log get their OID and name from the package.
        const XapiLookup lookup = [](int testId, int courseId, QString& code, QString& title) {
            if (!g_content)
                return false;
            // A non-zero test id selects the catalogue test; otherwise the course id selects the
            // course. The matching item node supplies the OID and the title, and false is returned
            // when there is no content, no tree or no node.
            const int id = testId != 0 ? testId : courseId;
            const std::unique_ptr<LiveTree> tree =
                testId != 0 ? g_content->getTest(id) : g_content->getCourse(id);
            const LiveTreeNode* node = tree ? tree->find(tagItem, id) : nullptr;
            if (!node)
                return false;
            code = node->data().asString(QStringLiteral("OID"));
            title = node->text();
            return true;
        };
        bytes = xapiExport(xapiLearner(name.join(QLatin1Char(' '))), QDateTime(), lookup);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // open, a short write or a failed commit leaves the old file in place and throws.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ZarvicError(tr("Не удалось сохранить файл %1: %2").arg(path, file.errorString()));
}

// Linear search by object name; returns null when no field has that name.
QLineEdit* ViewTestingResultForm::edit(const QString& name) const
{
    for (const auto& pair : m_edits) {
        if (pair.second->objectName() == name)
            return pair.second;
    }
    return nullptr;
}

// Each name here is one of the names in kEdits, so every lookup finds its field.
CertificateFields ViewTestingResultForm::fields() const
{
    CertificateFields f;
    f.lastName = edit(QStringLiteral("edLName"))->text();
    f.firstName = edit(QStringLiteral("edFName"))->text();
    f.patronymic = edit(QStringLiteral("edPName"))->text();
    f.phone = edit(QStringLiteral("edPhone"))->text();
    f.city = edit(QStringLiteral("edCity"))->text();
    f.postalCode = edit(QStringLiteral("edPostalCode"))->text();
    f.address = edit(QStringLiteral("edAddr"))->text();
    return f;
}

// Sending is enabled only while all seven fields are non-empty; a field holding only spaces counts
// as filled.
void ViewTestingResultForm::updateSend()
{
    bool complete = true;
    for (const auto& pair : m_edits)
        complete = complete && !pair.second->text().isEmpty();
    m_send->setEnabled(complete);
}

void ViewTestingResultForm::fill(const TestingProcess& process)
{
    // Only the address of the process is kept, and send() uses it later, so the process must
    // outlive this window's use of it.
    m_process = &process;
    m_results->clear();
    QTreeWidgetItem* group = nullptr;
    for (const ResultRow& row : buildResults(process)) {
        auto* item = new QTreeWidgetItem(QStringList{row.caption, row.value});
        // A group row becomes a bold top-level item. Later non-group rows go under the latest
        // group, or to the top level when no group has come yet.
        if (row.group) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
            m_results->addTopLevelItem(item);
            group = item;
        } else {
            if (row.color)
                item->setForeground(1, colorOf(row.color));
            (group ? group : m_results->invisibleRootItem())->addChild(item);
            if (group)
                group->setExpanded(true);
        }
    }

    m_analysis->clear();
    for (const AnalysisRow& row : buildAnalysis(process)) {
        auto* item = new QTreeWidgetItem(
            QStringList{row.caption, row.rated ? QString::number(row.rating) : QStringLiteral("—"),
                        QString::number(row.count)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // Rated themes are coloured in all three columns by their grade. Unrated ones show a dash
        // and explain why in a tooltip.
        if (row.rated) {
            for (int c = 0; c < 3; ++c)
                item->setForeground(c, colorOf(gradeColor(row.grade)));
        } else {
            item->setToolTip(0, tr("На вопросы этой темы нет ответов: рейтинг не рассчитывается"));
        }
        m_analysis->addTopLevelItem(item);
    }

    // The acts can nest deeply: the tree is linked before the view sees it, opened only as
    // far down as anyone reads, and freed from the leaves up.
    freeTreeItems(m_advices->invisibleRootItem()->takeChildren());
    IdList wrong;
    bool anyWrong = false;
    // A step counts as wrong only when it was completed with result 0; skipped or open steps are
    // not counted.
    for (int i = 0; i < process.stepCount(); ++i) {
        const ProcessStep* step = process.stepAt(i);
        if (step->status == ssCompleted && step->result == 0) {
            wrong.add(step->contentId);
            anyWrong = true;
        }
    }
    if (anyWrong && g_content) {
        const std::unique_ptr<LiveTree> advice = g_content->getAdvice(wrong);
        QHash<int, QTreeWidgetItem*> rows;
        QList<QTreeWidgetItem*> top;
        std::vector<QTreeWidgetItem*> expandable;
        // A node goes under the row of its parent's id only when that row already exists and the
        // parent is not the tree root; otherwise the node becomes a bold top-level act. This
        // relies on parents coming before their children in this walk.
        for (LiveTreeNode* node = advice->getFirst(); node; node = node->getNext()) {
            const int count = int(node->weight());
            auto* item = new QTreeWidgetItem(QStringList{
                node->text() + QLatin1Char(' '), count >= 1 ? QString::number(count) : QString()});
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            QTreeWidgetItem* parent = node->parent() && node->parent()->parent()
                                          ? rows.value(node->parent()->id().toInt())
                                          : nullptr;
            if (parent) {
                // A parent is queued for expansion once, on its first child, and only up to
                // kExpandedLevels deep. Expansion waits until the rows are in the view.
                if (parent->childCount() == 0 && node->parent()->level() <= kExpandedLevels)
                    expandable.push_back(parent);
                parent->addChild(item);
            } else {
                QFont font = item->font(0);
                font.setBold(true);
                item->setFont(0, font);
                top.append(item);
            }
            // When an id occurs more than once, its first row stays the parent for later children.
            if (!rows.contains(node->id().toInt()))
                rows.insert(node->id().toInt(), item);
        }
        m_advices->addTopLevelItems(top);
        for (QTreeWidgetItem* item : expandable)
            item->setExpanded(true);
    }

    // The tab indices follow the order of addTab(): 1 is analysis, 2 is advice, 3 is the
    // certificate. The certificate needs agency content (IS_AGENCY equal to 1) and a passed
    // course, not a catalogue test.
    m_pages->setTabVisible(1, m_analysis->topLevelItemCount() > 0);
    m_pages->setTabVisible(2, anyWrong && m_advices->topLevelItemCount() > 0);
    m_pages->setTabVisible(3, g_content &&
                                  g_content->config.asInteger(QStringLiteral("IS_AGENCY")) == 1 &&
                                  !process.isTest && process.passed());
    setWindowTitle(process.isTest ? tr("Просмотр результата тестирования")
                                  : tr("Просмотр результата обучения"));
    m_pages->setCurrentIndex(0);
    if (m_results->topLevelItemCount() > 0)
        m_results->setCurrentItem(m_results->topLevelItem(0));
    // The certificate text may have changed height, so the fields below it are placed again.
    layoutCertificate();
}

QStringList ViewTestingResultForm::visiblePages() const
{
    QStringList pages;
    for (int i = 0; i < m_pages->count(); ++i) {
        if (m_pages->isTabVisible(i))
            pages.append(m_pages->tabText(i));
    }
    return pages;
}

void ViewTestingResultForm::view(const TestingProcess& process)
{
    fill(process);
    m_results->setFocus();
    showModal();
}

void ViewTestingResultForm::send()
{
    // Does nothing before any process has been shown or while a field is empty.
    if (!m_process || !m_send->isEnabled())
        return;
    // Stores the field values now, so they are restored for the next request.
    savePlacement(); // keeps the learner's data for the next request
    const CertificateFields f = fields();
    const QString key = certificateKey(f, *m_process);
    const QString body = certificateBody(f, *m_process, key);
    const QString to = ProgramSettings::issuerMailbox();
    m_lastRequest = certificateSubject() + QStringLiteral("\r\n") + body;
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(to);
    QUrlQuery query;
    // Subject and body are percent-encoded before they go into the query, so line breaks and
    // non-Latin text survive inside the mailto link.
    query.addQueryItem(QStringLiteral("subject"),
                       QString::fromLatin1(QUrl::toPercentEncoding(certificateSubject())));
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(body)));
    mail.setQuery(query);
    // When no mail program takes the link, the learner may copy the request instead. The clipboard
    // text is the recipient line, then the subject line, then the body.
    if (!DesktopServices::openUrl(mail)) {
        if (askUser(tr("Error while trying to send email") + QStringLiteral("\r\n\r\n") +
                        tr("Скопировать текст запроса в буфер обмена, чтобы отправить его по "
                           "адресу %1 самостоятельно?")
                            .arg(to),
                    tr("Error"), mkError) == mrYes) {
            QApplication::clipboard()->setText(tr("Кому: %1").arg(to) + QStringLiteral("\r\n") +
                                               tr("Тема: ") + m_lastRequest);
            informUser(tr("Текст запроса скопирован в буфер обмена. Вставьте его в письмо и "
                          "отправьте по адресу %1.")
                           .arg(to),
                       mkInformation);
        }
    }
    // Brings the window back to the front after the mail program or the dialogs.
    showNormal();
    activateWindow();
}

void ViewTestingResultForm::layoutCertificate()
{
    // The page is laid out as at least 570 by 300 pixels even when it is smaller.
    const int width = std::max(570, m_certificatePage->width());
    // The text of the page takes the height it needs; the fields follow below it.
    const int infoHeight = std::max(93, m_certInfo->heightForWidth(width - 136));
    // The text sits right of the 100-pixel picture at x 12, with a 12-pixel gap on each side: it
    // starts at x 124 and is width − 136 wide.
    m_certInfo->setGeometry(124, 12, width - 136, infoHeight);
    // The fields start 8 pixels below the text and never above 110; text 120 pixels high gives a
    // top margin of 140.
    m_layout.topMargin = std::max(110, 12 + infoHeight + 8);
    m_layout.calculateBounds(width, std::max(300, m_certificatePage->height()));
    const int w = m_layout.controlWidth();
    for (int i = 0; i < m_edits.size(); ++i) {
        const int line = i / 3;
        const int column = i % 3;
        QLabel* label = m_edits[i].first;
        QLineEdit* edit = m_edits[i].second;
        const int left = m_layout.getColumnPosition(column);
        // Index 6, the address, spans the full width between the margins; the other fields take
        // one column each.
        const int editWidth = i == 6 ? width - 2 * m_layout.leftRightMargin : w;
        label->setGeometry(left, m_layout.labelTop(line), editWidth, m_layout.captionHeight + 4);
        edit->setGeometry(left, m_layout.entryTop(line), editWidth, m_layout.entryHeight);
    }
    // The send button sits in the third column, 16 pixels under the third line of fields.
    m_send->setGeometry(m_layout.getColumnPosition(2),
                        m_layout.entryTop(2) + m_layout.entryHeight + 16, w, 30);
}

bool ViewTestingResultForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_certificatePage && event->type() == QEvent::Resize)
        layoutCertificate();
    return AbstractForm::eventFilter(watched, event);
}

void ViewTestingResultForm::resizeEvent(QResizeEvent* event)
{
    AbstractForm::resizeEvent(event);
    layoutCertificate();
    // The value column gets what the viewport leaves beside column 0, but never less than 100
    // pixels.
    m_results->setColumnWidth(
        1, std::max(100, m_results->viewport()->width() - m_results->columnWidth(0)));
}

QMap<QString, QString> ViewTestingResultForm::storedProperties() const
{
    QMap<QString, QString> values;
    // Each field is stored under "<object name>.Text", for example "edCity.Text".
    for (const auto& pair : m_edits)
        values.insert(pair.second->objectName() + QStringLiteral(".Text"), pair.second->text());
    return values;
}

void ViewTestingResultForm::restoreProperties(const QMap<QString, QString>& values)
{
    for (const auto& pair : m_edits) {
        const QString key = pair.second->objectName() + QStringLiteral(".Text");
        // Keys that are not present leave their field unchanged.
        if (values.contains(key))
            pair.second->setText(values.value(key));
    }
}

void showTestingResult(const TestingProcess& process)
{
    if (!instance()) {
        instance() = new ViewTestingResultForm(nullptr);
        // Closing only hides the window, so the fields keep their text between attempts; it is
        // deleted when the application quits.
        instance()->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, instance(), &QObject::deleteLater);
    }
    instance()->view(process);
}

ViewTestingResultForm* resultWindow()
{
    return instance().data();
}

} // namespace zarvic::gui
