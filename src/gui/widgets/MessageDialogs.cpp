/*
 * Builds and runs the program's modal message windows. MessageForm sizes itself from the dialog
 * font's letter width and line height, then places an icon, the wrapped text and a centred row of
 * buttons. It maps each button to a modal result through kButtons. The free helpers create a form,
 * set its title and run it through runDialog, which hands the form to the installed answer hook
 * instead of exec() when there is one. Every new dialog first closes the splash window.
 */
#include "gui/widgets/MessageDialogs.h"

#include "core/base/ZarvicError.h"

#include "core/learning/TrainingProcess.h"
#include "gui/widgets/AbstractForm.h"
#include "gui/widgets/SplashScreenForm.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace zarvic::gui {
using namespace zarvic::core;

namespace {
// A function-local static, so the hook exists before any dialog is built and is shared by
// setAnswerHook and runDialog.
MessageDialogs::AnswerHook& hook()
{
    static MessageDialogs::AnswerHook h;
    return h;
}

struct ButtonInfo
{
    const char* caption;
    const char* name;
    int result;
};

// Indexed by MessageButton value, so the rows must stay in the enum's order; Help answers mrNone.
// Captions are only marked for translation here and are translated in getButtonCaption under the
// same context.
const ButtonInfo kButtons[] = {
    {QT_TRANSLATE_NOOP("MessageDialogs", "Да"), "Yes", mrYes},
    {QT_TRANSLATE_NOOP("MessageDialogs", "Нет"), "No", mrNo},
    {QT_TRANSLATE_NOOP("MessageDialogs", "OK"), "OK", mrOk},
    {QT_TRANSLATE_NOOP("MessageDialogs", "Отмена"), "Cancel", mrCancel},
    {QT_TRANSLATE_NOOP("MessageDialogs", "Стоп"), "Abort", mrAbort},
    {QT_TRANSLATE_NOOP("MessageDialogs", "Повтор"), "Retry", mrRetry},
    {QT_TRANSLATE_NOOP("MessageDialogs", "Игнор"), "Ignore", mrIgnore},
    {QT_TRANSLATE_NOOP("MessageDialogs", "&All"), "All", mrAll},
    {QT_TRANSLATE_NOOP("MessageDialogs", "N&o to All"), "NoToAll", mrNoToAll},
    {QT_TRANSLATE_NOOP("MessageDialogs", "Yes to &All"), "YesToAll", mrYesToAll},
    {QT_TRANSLATE_NOOP("MessageDialogs", "Справка"), "Help", mrNone},
};

// Scales a by b / c in double and rounds, so small font metrics keep their fractions; e.g.
// mulDiv(50, 7, 4) = 87.5, rounded to 88.
int mulDiv(int a, int b, int c)
{
    return int(qRound(double(a) * b / c));
}

// Every kind other than warning, error and information, mkCustom included, maps to the question
// icon, but the constructor draws no icon for mkCustom.
QStyle::StandardPixmap iconOf(MessageKind kind)
{
    switch (kind) {
    case mkWarning:
        return QStyle::SP_MessageBoxWarning;
    case mkError:
        return QStyle::SP_MessageBoxCritical;
    case mkInformation:
        return QStyle::SP_MessageBoxInformation;
    default:
        return QStyle::SP_MessageBoxQuestion;
    }
}

// The window a new dialog belongs to. The splash window goes first: it stays on top of
// everything and would hide the dialog, and a dialog owned by it would go with it.
QWidget* dialogOwner()
{
    closeSplash();
    return ownerWindow();
}

// A set hook answers instead of the user, and its return value becomes the dialog's result without
// the window being shown.
int runDialog(MessageForm& dialog)
{
    if (hook())
        return hook()(dialog);
    return dialog.exec();
}
} // namespace

QString getButtonCaption(MessageButton button)
{
    return QCoreApplication::translate("MessageDialogs", kButtons[button].caption);
}

QString getMessageTitle(MessageKind kind)
{
    switch (kind) {
    case mkWarning:
        return QCoreApplication::translate("MessageDialogs", "Предупреждение");
    case mkError:
        return QCoreApplication::translate("MessageDialogs", "Проблема");
    case mkInformation:
        return QCoreApplication::translate("MessageDialogs", "Информация");
    case mkConfirmation:
        return QCoreApplication::translate("MessageDialogs", "Подтверждение");
    default:
        return QString();
    }
}

MessageForm::MessageForm(const QString& text, MessageKind kind,
                         const QList<MessageButton>& buttonKinds, MessageButton defaultButton)
    : QDialog(dialogOwner(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                 Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("MessageForm"));
    setLayoutDirection(QApplication::layoutDirection());
    QList<MessageButton> kinds = buttonKinds;
    // Buttons appear in enum order whatever order the caller gave, and a kind listed twice gets
    // one button; button() relies on m_kinds matching m_buttons position by position.
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    m_kinds = kinds;

    const QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Average letter width over the 52 ASCII letters, truncated; the margins, spacings and minimum
    // button width below derive from it and from the line height.
    const int cx = fm.horizontalAdvance(letters) / 52;
    const int cy = fm.height();
    const int hMargin = mulDiv(8, cx, 4);
    const int vMargin = mulDiv(8, cy, 8);
    const int hSpacing = mulDiv(10, cx, 4);
    const int vSpacing = mulDiv(10, cy, 8);
    int buttonWidth = mulDiv(50, cx, 4);
    const int buttonHeight = mulDiv(14, cy, 8);
    const int buttonSpacing = mulDiv(4, cx, 4);
    // Static: each caption is measured once per run, with the font of the first dialog that shows
    // that button; every button takes the widest caption plus 8, or the minimum width if that is
    // larger.
    static QHash<int, int> captionWidths; // measured once per run
    for (MessageButton b : kinds) {
        if (!captionWidths.contains(b))
            captionWidths.insert(
                b, fm.horizontalAdvance(getButtonCaption(b).remove(QLatin1Char('&'))) + 8);
        buttonWidth = std::max(buttonWidth, captionWidths.value(b));
    }

    const QScreen* screen = QApplication::primaryScreen();
    // Text wraps at half the available screen width; without a primary screen a 1280-pixel-wide
    // area is assumed.
    const QRect screenRect = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    const QRect textRect = fm.boundingRect(QRect(0, 0, screenRect.width() / 2, 0),
                                           Qt::TextWordWrap | Qt::TextExpandTabs, text);
    const bool hasIcon = kind != mkCustom;
    int blockWidth = textRect.width();
    int blockHeight = textRect.height();
    // The 32-pixel icon sits beside the text, so the block is at least 32 high; e.g. text 200 x 20
    // with hSpacing 18 gives a 250 x 32 block.
    if (hasIcon) {
        blockWidth += 32 + hSpacing;
        blockHeight = std::max(blockHeight, 32);
    }
    const int n = int(kinds.size());
    const int rowWidth = n > 0 ? n * buttonWidth + (n - 1) * buttonSpacing : 0;
    // The dialog is as wide as the wider of the text block and the button row, plus a margin on
    // each side.
    const int clientWidth = std::max(blockWidth, rowWidth) + 2 * hMargin;
    const int clientHeight = blockHeight + buttonHeight + vSpacing + 2 * vMargin;
    setFixedSize(clientWidth, clientHeight);
    centreOnOwner(this, parentWidget() ? parentWidget()->window() : nullptr);
    setWindowTitle(kind == mkCustom ? applicationTitle() : getMessageTitle(kind));

    if (hasIcon) {
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(style()->standardIcon(iconOf(kind)).pixmap(32, 32));
        image->setGeometry(hMargin, vMargin, 32, 32);
    }
    m_message = new QLabel(text, this);
    m_message->setObjectName(QStringLiteral("Message"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Text starts right of the icon (hMargin + 32 + hSpacing), or at hMargin without one; in
    // right-to-left layout the position is mirrored across the client width.
    int left = hMargin + blockWidth - textRect.width();
    if (layoutDirection() == Qt::RightToLeft)
        left = clientWidth - left - textRect.width();
    m_message->setGeometry(left, vMargin, textRect.width() + 2, textRect.height());

    int x = (clientWidth - rowWidth) / 2;
    const int y = blockHeight + vMargin + vSpacing;
    for (MessageButton b : kinds) {
        auto* button = new QPushButton(getButtonCaption(b), this);
        button->setObjectName(QLatin1String(kButtons[b].name));
        button->setGeometry(x, y, buttonWidth, buttonHeight);
        const int result = kButtons[b].result;
        // Each button closes the dialog with its kButtons result; e.g. the No button answers 7.
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        if (b == defaultButton) {
            button->setDefault(true);
            button->setFocus();
        }
        m_buttons.append(button);
        x += buttonWidth + buttonSpacing;
    }
    // Escape answers Cancel when that button exists, else No, else OK; the close box answers
    // Cancel through reject().
    m_cancelResult = kinds.contains(mbCancel) ? mrCancel : kinds.contains(mbNo) ? mrNo : mrOk;
}

QString MessageForm::text() const
{
    return m_message->text();
}

QPushButton* MessageForm::button(MessageButton kind) const
{
    // A position in m_kinds is the same position in m_buttons, because both were filled from the
    // same sorted list; a kind that is not shown gives null.
    const int i = int(m_kinds.indexOf(kind));
    return i >= 0 ? m_buttons[i] : nullptr;
}

QString MessageForm::clipboardText() const
{
    // The frame is lines of 27 dashes around the title, the text and the button captions without
    // accelerator ampersands, joined with CRLF.
    const QString line(27, QLatin1Char('-'));
    QString captions;
    for (const QPushButton* b : m_buttons)
        captions += b->text().remove(QLatin1Char('&')) + QStringLiteral("   ");
    const QString crlf = QStringLiteral("\r\n");
    return line + crlf + windowTitle() + crlf + line + crlf + text() + crlf + line + crlf +
           captions + crlf + line;
}

void MessageForm::keyPressEvent(QKeyEvent* event)
{
    // Only Ctrl+C with no other modifier copies; it beeps and does not pass the key on.
    if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
        QApplication::beep();
        QApplication::clipboard()->setText(clipboardText());
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        done(m_cancelResult);
        return;
    }
    QDialog::keyPressEvent(event);
}

MessageForm* createMessageForm(const QString& text, MessageKind kind,
                               const QList<MessageButton>& buttons, MessageButton defaultButton)
{
    return new MessageForm(text, kind, buttons, defaultButton);
}

MessageForm* createMessageForm(const QString& text, MessageKind kind,
                               const QList<MessageButton>& buttons)
{
    // When neither OK nor Yes is in the list, Retry is chosen; if Retry is absent too, no button
    // becomes the default.
    const MessageButton def = buttons.contains(mbOK)    ? mbOK
                              : buttons.contains(mbYes) ? mbYes
                                                        : mbRetry;
    return createMessageForm(text, kind, buttons, def);
}

namespace {
int show(const QString& text, const QString& caption, MessageKind kind,
         const QList<MessageButton>& buttons, MessageButton def)
{
    // The dialog is deleted when show returns; a non-empty caption replaces the kind's title that
    // the constructor set.
    std::unique_ptr<MessageForm> dialog(createMessageForm(text, kind, buttons, def));
    if (!caption.isEmpty())
        dialog->setWindowTitle(caption);
    return runDialog(*dialog);
}
} // namespace

void informUser(const QString& text, const QString& caption, MessageKind kind)
{
    show(text, caption, kind, {mbOK}, mbOK);
}

void informUser(const QString& text)
{
    // Passes the application title as caption with mkCustom, so the window shows no icon.
    informUser(text, applicationTitle(), mkCustom);
}

void informUser(const QString& text, MessageKind kind)
{
    // An empty caption keeps the kind's own title from getMessageTitle.
    informUser(text, QString(), kind);
}

int askUser(const QString& text, const QString& caption, MessageKind kind)
{
    return show(text, caption, kind, {mbYes, mbNo}, mbYes);
}

int askUser(const QString& text)
{
    return askUser(text, QString(), mkConfirmation);
}

int askUser(const QString& text, MessageKind kind)
{
    return askUser(text, QString(), kind);
}

namespace MessageDialogs {
void setAnswerHook(AnswerHook h)
{
    hook() = std::move(h);
}
} // namespace MessageDialogs

void showException(const std::exception& error)
{
    // A break signal means the user was already told, so nothing is shown. ZarvicError supplies
    // its own message; other exceptions show what() decoded from the local 8-bit encoding.
    if (dynamic_cast<const EBreakSignaledException*>(&error))
        return;
    if (const auto* z = dynamic_cast<const ZarvicError*>(&error))
        informUser(z->message(), mkError);
    else
        informUser(QString::fromLocal8Bit(error.what()), mkError);
}

} // namespace zarvic::gui
