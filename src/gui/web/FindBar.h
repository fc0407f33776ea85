#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace zarvic::gui {

// The find bar of a page or document viewer (Ctrl+F): a field, "previous" and "next", the
// number of matches and a close button; Esc closes it. The owner does the finding: it listens
// to searchRequested and answers with showResult.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    // Shows the bar with the focus in its field, the text selected.
    void open();
    // Hides the bar and asks the owner to clear the marks (an empty search).
    void close();
    QString text() const;
    QLineEdit* edit() const { return m_edit; }
    QLabel* countLabel() const { return m_count; }
    // The `active`-th (one-based; 0 for none) of `total` matches.
    void showResult(int active, int total);

signals:
    // Find `text` from the current match on, backwards when `backward`; an empty text clears.
    void searchRequested(const QString& text, bool backward);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
    QLabel* m_count;
};

} // namespace zarvic::gui
