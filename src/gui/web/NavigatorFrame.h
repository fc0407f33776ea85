#pragma once

#include <QFrame>
#include <QPageLayout>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QKeyEvent;
class QWebEngineView;
class QWebChannel;

namespace zarvic::gui {

class FindBar;

class NavigatorPage;
class LinkBridge;

// A panel with an embedded browser that shows the program's pages safely. pages are served from
// the program's own scheme (ContentScheme): they read nothing but the content's images and the
// one document shown, and reach no network address. A link the learner clicks or activates with
// a key (in any frame of the page) reaches handleLink exactly as written in the page and becomes
// a command (open a content document, scroll to an anchor, give an address to the desktop's
// browser or a document to its application); links clicked by a script, messages and
// navigations the page starts by itself do nothing. The page never navigates away, opens
// windows, reloads or shows the browser's context menu.
class NavigatorFrame : public QFrame
{
    Q_OBJECT
public:
    explicit NavigatorFrame(QWidget* parent = nullptr);
    ~NavigatorFrame() override;

    // What a followed link does while nothing is connected to docLinkActivated or
    // linkActivated: the content's document opens in its viewer; an existing local file named
    // by the link goes to the desktop's application for it.
    static void openDocByDefault(int docId, const QString& anchor);
    static void openLinkByDefault(const QString& url);

    QString caption;

    // Shows the lines as one HTML document.
    void loadStrings(const QStringList& lines);
    // The text as the body of a minimal document titled with caption.
    void loadString(const QString& text);
    void loadHtml(const QString& html);
    // Shows a document file (HTML, MHT or text), at `anchor` when given.
    void loadFile(const QString& path, const QString& anchor = QString());
    bool isLoading() const { return m_loading; }
    // Waits until the page in progress has loaded; false on failure or after `timeoutMs`.
    bool waitLoaded(int timeoutMs = 20000);

    // Follows a link as written in the page (the command table of the frame).
    void handleLink(const QString& href);
    // Scrolls to the element whose id (or name) is `anchor`.
    void scrollToAnchor(const QString& anchor);
    // Marks every occurrence of these words (whole words, any letter case) in the page, and in
    // each page loaded after it, and scrolls to the first; an empty list marks nothing. Emits
    // highlighted() with the number of marks.
    void highlightWords(const QStringList& words);

    // The current document as HTML (waits for the browser). For tests: windows use evaluate().
    QString getContents();
    // The paper of saved pages, and the margins of printed ones unless the learner chooses
    // others: A4 upright with even margins of 19.05 mm.
    static QPageLayout printLayout();
    // The page as a PDF document on the paper of `layout`: the browser lays the page out at the
    // width of the paper inside the margins (shrinking what is wider) and leaves the margins
    // blank. Empty on failure or after `timeoutMs`.
    QByteArray printPdf(const QPageLayout& layout, int timeoutMs = 60000);
    // Writes the page as a PDF document on printLayout() to `path`; false on failure.
    bool savePdf(const QString& path);

    QWebEngineView* navigator() const { return m_view; }
    // The find bar under the page (Ctrl+F in the page opens it).
    FindBar* findBar() const { return m_findBar; }
    void openFindBar();
    // Runs a script in the program's own script world; `done` gets its result later, unless
    // the frame is gone by then.
    void evaluate(const QString& script, std::function<void(const QVariant&)> done);
    // Runs a script in the program's own script world and waits for its result (an invalid
    // value after `timeoutMs`). For tests and tools: windows use evaluate().
    QVariant evaluateScript(const QString& script, int timeoutMs = 10000);

signals:
    void loadFinished(bool ok);
    // The learner followed a "doc:" link (the id is -1 when the link's id is not a number).
    // While nothing is connected, openDocByDefault() runs instead.
    void docLinkActivated(int docId, const QString& anchor);
    // The learner followed a link the frame does not act on itself (step links, other
    // commands). While nothing is connected, openLinkByDefault() runs instead.
    void linkActivated(const QString& url);
    // Every key pressed in the page, before the page sees it. A receiver that accepts the
    // event consumes it.
    void keyPressed(QKeyEvent* event);
    // The sum of the values of the checked options of the page's first form, after they changed.
    void choiceChanged(int choice);
    // The learner double-clicked inside a form of the page.
    void formDoubleClicked();
    // highlightWords() marked this many places of the page.
    void highlighted(int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showUrl(const QUrl& url);
    void setPageHtml(const QString& html);
    void installKeys();
    void applyHighlight();

    QWebEngineView* m_view;
    NavigatorPage* m_page;
    QWebChannel* m_channel;
    LinkBridge* m_bridge;
    QUrl m_published; // the page shown, served until the next one
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // false once the frame goes
    bool m_loading = false;
    bool m_lastLoadOk = false;
    QStringList m_highlight;
    FindBar* m_findBar;
};

// Turns a "fileopen:" or "localfile:" link into a local path (Windows paths are made with
// backslashes, then given forward slashes for this platform); empty when it names no usable path.
QString localFileLinkPath(const QString& url);
// The document id of a "doc:" link: the host, or the text before "#" or "?" when there is no
// slash after the id; -1 when it is not a number.
int docLinkId(const QString& url);

} // namespace zarvic::gui
