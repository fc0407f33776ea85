#pragma once

#include <exception>

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QPushButton;

namespace zarvic::gui {

enum MessageKind
{
    mkWarning,
    mkError,
    mkInformation,
    mkConfirmation,
    mkCustom
};
enum MessageButton
{
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
// Modal results of the buttons.
enum ModalResult
{
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};

QString getButtonCaption(MessageButton button);
// The window title of a kind; empty for mkCustom.
QString getMessageTitle(MessageKind kind);

// The program's message window: an icon for the kind, the text, and one button per kind asked
// for, laid out from the size of the dialog font. Ctrl+C copies the framed text.
class MessageForm : public QDialog
{
    Q_OBJECT
public:
    MessageForm(const QString& text, MessageKind kind, const QList<MessageButton>& buttons,
                MessageButton defaultButton);

    QString text() const;
    QList<QPushButton*> buttons() const { return m_buttons; }
    QPushButton* button(MessageButton kind) const;
    // The framed text that Ctrl+C puts on the clipboard.
    QString clipboardText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The close box answers 2 (Cancel).
    void reject() override { done(mrCancel); }

private:
    QLabel* m_message;
    QList<QPushButton*> m_buttons;
    QList<MessageButton> m_kinds;
    int m_cancelResult = mrCancel;
};

// Builds the dialog, not shown; the caller owns it. Without a default button: OK when asked for,
// else Yes, else Retry.
MessageForm* createMessageForm(const QString& text, MessageKind kind,
                               const QList<MessageButton>& buttons);
MessageForm* createMessageForm(const QString& text, MessageKind kind,
                               const QList<MessageButton>& buttons, MessageButton defaultButton);

// One OK button. A non-empty caption replaces the title; the default kind is mkCustom with the
// application title.
// Shows the error of an exception in the error dialog, the way the program-wide handler does;
// an operation that already told the user why it stops (EBreakSignaledException) shows nothing.
void showException(const std::exception& error);

// Runs a call into the core from an event handler and stops its exception there: the error is
// shown as showException shows it. True when the call ended normally.
template <class Call> bool runShowingError(Call&& call)
{
    try {
        call();
        return true;
    } catch (const std::exception& error) {
        showException(error);
        return false;
    }
}

void informUser(const QString& text);
void informUser(const QString& text, const QString& caption, MessageKind kind = mkCustom);
void informUser(const QString& text, MessageKind kind);
// Yes and No, default Yes. Returns 6 for "Да", 7 for "Нет" (also Escape), 2 for the close box.
int askUser(const QString& text);
int askUser(const QString& text, const QString& caption, MessageKind kind = mkConfirmation);
int askUser(const QString& text, MessageKind kind);

namespace MessageDialogs {
// For tests and scripted runs: when set, called with each dialog instead of showing it; its
// result is the dialog's answer.
using AnswerHook = std::function<int(MessageForm& dialog)>;
void setAnswerHook(AnswerHook hook);
} // namespace MessageDialogs

} // namespace zarvic::gui
