#pragma once

#include "core/learning/TestingPages.h"
#include "gui/widgets/AbstractForm.h"
#include "gui/widgets/Layout.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace zarvic::core {
class TestingProcess;
}

namespace zarvic::gui {
using namespace zarvic::core;

// The outcome of an attempt: results, analysis by theme, the acts behind wrong answers, and,
// after a passed final test of a course, the certificate request.
class ViewTestingResultForm : public AbstractForm
{
    Q_OBJECT
public:
    explicit ViewTestingResultForm(QWidget* parent = nullptr);
    ~ViewTestingResultForm() override;
    int helpTopic() const override { return 4; }

    // Fills the window for `process` and shows it modally.
    void view(const TestingProcess& process);
    void fill(const TestingProcess& process);
    // Composes the certificate request as a mail for the learner to send.
    void send();
    CertificateFields fields() const;
    // Writes the learner's result history to `path`: CSV for a name ending in ".csv", else xAPI
    // statements (JSON). Throws ZarvicError when the file cannot be written or the history read.
    void exportHistory(const QString& path);
    // The process shown last; null before the first.
    const TestingProcess* process() const { return m_process; }

    QTabWidget* pages() const { return m_pages; }
    QTreeWidget* results() const { return m_results; }
    QTreeWidget* analysis() const { return m_analysis; }
    QTreeWidget* advices() const { return m_advices; }
    QPushButton* sendButton() const { return m_send; }
    QLineEdit* edit(const QString& name) const;
    // The captions of the visible pages.
    QStringList visiblePages() const;
    // The text of the last request composed (subject, then the body).
    const QString& lastRequest() const { return m_lastRequest; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMap<QString, QString> storedProperties() const override;
    void restoreProperties(const QMap<QString, QString>& values) override;

private:
    void layoutCertificate();
    void updateSend();
    const TestingProcess* m_process = nullptr;
    QTabWidget* m_pages;
    QWidget* m_resultsPage;
    QWidget* m_analysisPage;
    QWidget* m_advicePage;
    QWidget* m_certificatePage;
    QTreeWidget* m_results;
    QTreeWidget* m_analysis;
    QTreeWidget* m_advices;
    QLabel* m_certInfo;
    QPushButton* m_send;
    QList<QPair<QLabel*, QLineEdit*>> m_edits;
    Layout m_layout;
    QString m_lastRequest;
};

// Shows the result of `process` in the one result window of the run.
void showTestingResult(const TestingProcess& process);
// The result window of the run, once it exists (for tests).
ViewTestingResultForm* resultWindow();

} // namespace zarvic::gui
