/*
 * Embeds a QWebEngineView with a NavigatorPage and a FindBar below it. Content always enters
 * through showUrl: HTML strings are published with ContentScheme::publishPage, files with
 * publishDocument, and the previously shown address is withdrawn on each new show and on
 * destruction. Link clicks come back from page scripts over a QWebChannel in the application
 * world; handleLink sends them to signals or default actions. An event filter on the view handles
 * find, Esc, F1 and Alt+F4, and blocks reload. Page scripts answer asynchronously, so
 * evaluateScript, getContents and printPdf wait in a nested event loop with a timeout, keeping
 * their result in shared state.
 */
#include "gui/web/NavigatorFrame.h"

#include "core/base/TempFiles.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/web/ContentScheme.h"
#include "gui/web/FindBar.h"
#include "gui/web/HelpWindow.h"
#include "gui/web/LinkBridge.h"
#include "gui/web/NavigatorPage.h"
#include "gui/widgets/AbstractForm.h"

#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace zarvic::gui {
using namespace zarvic::core;

namespace {
// Scripts run at document creation, before the page's own scripts. They run in the application
// world, which the page's scripts cannot reach, and in every subframe as well.
QWebEngineScript makeScript(const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

// A missing resource gives an empty script rather than an error.
QString resourceScript(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// "a.html#x" becomes "a.html"; "#x" becomes an empty string.
QString withoutAnchor(const QString& url)
{
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    return hash < 0 ? url : url.left(hash);
}

QString jsString(const QString& text)
{
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c.unicode() < 32 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('\'');
}

// Answers of a script that the caller waits for: owned by the callback as much as by the
// waiting function, so a late answer never touches a finished call.
struct PendingResult
{
    QVariant value;
    bool done = false;
    // A QPointer clears itself when the loop dies, so an answer arriving after the wait has ended
    // does not quit a loop that no longer exists.
    QPointer<QEventLoop> loop;
};
} // namespace

// --- link helpers --------------------------------------------------------------------------------

int docLinkId(const QString& url)
{
    // Returns -1 when neither the host nor the path is an integer.
    const UrlParts parts = splitUrl(url);
    QString id = parts.host;
    if (id.isEmpty())
        id = parts.path; // "doc://15813#part2": no slash after the id
    bool ok = false;
    const int value = id.trimmed().toInt(&ok);
    return ok ? value : -1;
}

QString localFileLinkPath(const QString& url)
{
    QString s = urlDecode(url);
    s.replace(QLatin1String("///"), QLatin1String("//"));
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (s.contains(QLatin1String("\\\\")))
        s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        s = s.mid(colon + 1);
    if (s.contains(QLatin1Char(':'))) {
        while (s.startsWith(QLatin1Char('\\')))
            s.remove(0, 1);
        return QString(); // a drive letter: a Windows path means nothing on this system
    }
    if (s.isEmpty())
        return QString();
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s.startsWith(QLatin1Char('/')) ? s : QString();
}

// --- the frame -----------------------------------------------------------------------------------

NavigatorFrame::NavigatorFrame(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_page = new NavigatorPage(m_view);
    m_view->setPage(m_page);
    // No context menu, focus only by click, and no drops, so a dragged file cannot replace the
    // page.
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setFocusPolicy(Qt::ClickFocus);
    m_view->setAcceptDrops(false);
    layout->addWidget(m_view, 1);
    m_findBar = new FindBar(this);
    layout->addWidget(m_findBar);
    connect(m_findBar, &FindBar::searchRequested, this, [this](const QString& text, bool backward) {
        QWebEnginePage::FindFlags flags;
        if (backward)
            flags |= QWebEnginePage::FindBackward;
        m_page->findText(text, flags,
                         [bar = QPointer<FindBar>(m_findBar)](const QWebEngineFindTextResult& r) {
                             if (bar)
                                 bar->showResult(r.activeMatch(), r.numberOfMatches());
                         });
    });

    m_bridge = new LinkBridge(this);
    m_channel = new QWebChannel(this);
    // The object is given to the channel in the application world only, so the page's own scripts
    // cannot call it.
    m_channel->registerObject(QStringLiteral("zarvicBridge"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    m_page->scripts().insert(
        makeScript(QStringLiteral("zarvic-channel"),
                   resourceScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"))));
    m_page->scripts().insert(makeScript(QStringLiteral("zarvic-links"),
                                        resourceScript(QStringLiteral(":/scripts/page-links.js"))));
    // Reload is disabled here and its keys are blocked in eventFilter. A withdrawn page could not
    // be served again anyway.
    m_page->action(QWebEnginePage::Reload)->setEnabled(false);
    m_page->action(QWebEnginePage::ReloadAndBypassCache)->setEnabled(false);

    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        m_lastLoadOk = ok;
        m_page->expected = QUrl();
        // Words set while a page was loading are marked here, once the new document exists.
        if (ok && !m_highlight.isEmpty())
            applyHighlight();
        emit loadFinished(ok);
    });

    installKeys();
}

NavigatorFrame::~NavigatorFrame()
{
    // The browser answers scripts still pending as the page goes; those answers reach nobody.
    *m_alive = false;
    // The view and its page go before the published address is withdrawn.
    delete m_view;
    ContentScheme::withdraw(m_published);
}

void NavigatorFrame::installKeys()
{
    // The browser delivers keys to a child of the view, so the filter goes on the children too.
    // Children added later are caught through ChildAdded.
    m_view->installEventFilter(this);
    for (QObject* child : m_view->children())
        child->installEventFilter(this);
}

bool NavigatorFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded && watched == m_view) {
        // The browser replaces its input child at every new document.
        if (QObject* child = static_cast<QChildEvent*>(event)->child())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* owner = window();
        const bool press = event->type() == QEvent::KeyPress;
        // Find in the page, before the window sees the keys.
        if (key->matches(QKeySequence::Find)) {
            event->accept();
            if (press)
                openFindBar();
            return true;
        }
        if (key->key() == Qt::Key_Escape && m_findBar->isVisible()) {
            event->accept();
            if (press)
                m_findBar->close();
            return true;
        }
        // The key goes out with its acceptance cleared. If a receiver accepts it, it is swallowed;
        // otherwise its earlier acceptance is restored and handling continues.
        const bool accepted = key->isAccepted();
        key->setAccepted(false);
        emit keyPressed(key);
        if (key->isAccepted())
            return true;
        key->setAccepted(accepted);
        // F5, Ctrl+R and Ctrl+N are swallowed both as shortcut overrides and as presses, so
        // neither the page nor the window acts on them.
        if (key->key() == Qt::Key_F5 ||
            (key->key() == Qt::Key_R && key->modifiers() & Qt::ControlModifier) ||
            (key->key() == Qt::Key_N && key->modifiers() & Qt::ControlModifier)) {
            event->accept();
            return true; // no reload, no new window
        }
        // Esc closes a modal window that holds the frame; in a non-modal window it goes on to the
        // page.
        if (press && key->key() == Qt::Key_Escape && owner && owner->isModal()) {
            owner->close();
            return true;
        }
        if (press && key->key() == Qt::Key_F1) {
            // F1 is swallowed even when the form has no help topic (a negative one).
            if (auto* form = qobject_cast<AbstractForm*>(owner); form && form->helpTopic() >= 0)
                showHelp(form->helpTopic());
            return true;
        }
        if (press && key->key() == Qt::Key_F4 && key->modifiers() & Qt::AltModifier && owner) {
            owner->close();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void NavigatorFrame::openDocByDefault(int docId, const QString& anchor)
{
    // Does nothing when no content is loaded.
    if (g_content)
        g_content->openDoc(docId, anchor);
}

void NavigatorFrame::openLinkByDefault(const QString& url)
{
    // Only an existing regular file is opened. Any text containing "javascript:" in any case is
    // refused first.
    if (!url.toUpper().contains(QLatin1String("JAVASCRIPT:")) && QFileInfo(url).isFile())
        DesktopServices::openFile(url);
}

void NavigatorFrame::handleLink(const QString& href)
{
    // "zarvic-choice:" is 14 characters, so "zarvic-choice:7" emits 7; a non-number emits 0.
    if (href.startsWith(QLatin1String("zarvic-choice:"))) {
        emit choiceChanged(href.mid(14).toInt());
        return;
    }
    const UrlParts parts = splitUrl(href);
    if (parts.protocol == QLatin1String("doc")) {
        const int id = docLinkId(href);
        // A connected receiver takes doc links over completely; otherwise the loaded content opens
        // the document.
        if (isSignalConnected(QMetaMethod::fromSignal(&NavigatorFrame::docLinkActivated)))
            emit docLinkActivated(id, parts.anchor);
        else
            openDocByDefault(id, parts.anchor);
        return;
    }
    const QString current = m_page->url().toString();
    // An anchor alone, or an anchor on the current page's address, scrolls instead of navigating.
    if (!parts.anchor.isEmpty() &&
        (withoutAnchor(href).isEmpty() || withoutAnchor(href) == withoutAnchor(current))) {
        scrollToAnchor(parts.anchor);
        return;
    }
    if (parts.protocol == QLatin1String("http")) {
        DesktopServices::openUrl(QUrl(href));
        return;
    }
    if (parts.protocol == QLatin1String("open") || parts.protocol == QLatin1String("file")) {
        const QString path = urlDecode(href.mid(7));
        if (!path.isEmpty())
            DesktopServices::openFile(path);
        return;
    }
    if (parts.protocol == QLatin1String("fileopen") ||
        parts.protocol == QLatin1String("localfile")) {
        const QString path = localFileLinkPath(href);
        if (!path.isEmpty())
            DesktopServices::openFile(path);
        return;
    }
    // Checked after the known protocols, for links that splitUrl returns with no protocol but an
    // anchor.
    if (parts.protocol.isEmpty() && !parts.anchor.isEmpty()) {
        scrollToAnchor(parts.anchor);
        return;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&NavigatorFrame::linkActivated)))
        emit linkActivated(href);
    else
        openLinkByDefault(href);
}

void NavigatorFrame::scrollToAnchor(const QString& anchor)
{
    // Looks for an element with the id first, then the first element with that name; nothing
    // happens when neither exists. jsString keeps the anchor inside its string literal.
    m_page->runJavaScript(
        QStringLiteral(
            "(function(a){var e=document.getElementById(a)||document.getElementsByName(a)[0];"
            "if(e)e.scrollIntoView();})(%1)")
            .arg(jsString(anchor)),
        QWebEngineScript::ApplicationWorld);
}

void NavigatorFrame::showUrl(const QUrl& url)
{
    // The page shown before is no longer served once this one is asked for.
    ContentScheme::withdraw(m_published);
    // Kept with its fragment; withdraw strips that before the lookup.
    m_published = url;
    m_loading = true;
    m_page->expected = url;
    m_page->load(url);
}

void NavigatorFrame::setPageHtml(const QString& html)
{
    showUrl(ContentScheme::publishPage(html.toUtf8()));
}

void NavigatorFrame::loadStrings(const QStringList& lines)
{
    // Lines are joined with CR LF.
    setPageHtml(lines.join(QStringLiteral("\r\n")));
}

void NavigatorFrame::loadString(const QString& text)
{
    // Wraps the text in an HTML 4 page whose title is caption; the text is trimmed first.
    loadStrings({QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"),
                 QStringLiteral("<html><head>"),
                 QStringLiteral("<title>") + caption + QStringLiteral("</title>"),
                 QStringLiteral("</head>"),
                 QStringLiteral("<body>") + text.trimmed() + QStringLiteral("</body>"),
                 QStringLiteral("</html>")});
}

void NavigatorFrame::loadHtml(const QString& html)
{
    setPageHtml(html);
}

void NavigatorFrame::loadFile(const QString& path, const QString& anchor)
{
    QUrl url = ContentScheme::publishDocument(path);
    // For an archive the fragment goes on its file: address; the guard ignores it when checking.
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    showUrl(url);
}

bool NavigatorFrame::waitLoaded(int timeoutMs)
{
    // When no load is running, the stored result of the last load is returned without waiting.
    if (m_loading) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &NavigatorFrame::loadFinished, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
        // Still loading means the timer ended the wait, which is reported as false.
        if (m_loading)
            return false;
    }
    return m_lastLoadOk;
}

void NavigatorFrame::openFindBar()
{
    m_findBar->open();
}

void NavigatorFrame::highlightWords(const QStringList& words)
{
    m_highlight = words;
    // While loading, the words are only stored, and loadFinished applies them. An empty list
    // stores nothing to apply and leaves existing marks in place.
    if (!words.isEmpty() && !m_loading)
        applyHighlight();
}

void NavigatorFrame::applyHighlight()
{
    // The page's text nodes are split around each found word, which goes into a <mark>.
    static const char* const script = R"JS(
(function (words) {
  if (!document.body || !words.length) return 0;
  var escaped = words.map(function (w) { return w.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); });
  var re = new RegExp('(?<![\\p{L}\\p{N}])(' + escaped.join('|') + ')(?![\\p{L}\\p{N}])', 'giu');
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null);
  var nodes = [], node;
  while ((node = walker.nextNode())) {
    var parent = node.parentNode ? node.parentNode.nodeName : '';
    if (parent !== 'SCRIPT' && parent !== 'STYLE' && parent !== 'TEXTAREA' &&
        !(node.parentNode.classList && node.parentNode.classList.contains('zarvic-found')))
      nodes.push(node);
  }
  var first = null, count = 0;
  nodes.forEach(function (textNode) {
    var text = textNode.nodeValue, last = 0, match, fragment = null;
    re.lastIndex = 0;
    while ((match = re.exec(text))) {
      if (!fragment) fragment = document.createDocumentFragment();
      fragment.appendChild(document.createTextNode(text.slice(last, match.index)));
      var mark = document.createElement('mark');
      mark.className = 'zarvic-found';
      mark.style.background = '#ffe14d';
      mark.textContent = match[0];
      fragment.appendChild(mark);
      if (!first) first = mark;
      ++count;
      last = match.index + match[0].length;
    }
    if (fragment) {
      fragment.appendChild(document.createTextNode(text.slice(last)));
      textNode.parentNode.replaceChild(fragment, textNode);
    }
  });
  if (first) first.scrollIntoView({block: 'center'});
  return count;
})(%1)
)JS";
    // A JSON array of strings is also a valid JavaScript array literal, so it can replace %1
    // directly.
    const QString words = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(m_highlight)).toJson(QJsonDocument::Compact));
    evaluate(QString::fromLatin1(script).arg(words),
             [this](const QVariant& count) { emit highlighted(count.toInt()); });
}

void NavigatorFrame::evaluate(const QString& script, std::function<void(const QVariant&)> done)
{
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [alive = m_alive, done = std::move(done)](const QVariant& value) {
                              if (*alive && done)
                                  done(value);
                          });
}

QVariant NavigatorFrame::evaluateScript(const QString& script, int timeoutMs)
{
    // The callback and this function share ownership. An answer arriving after the timeout writes
    // into state that still exists and reaches nobody.
    auto pending = std::make_shared<PendingResult>();
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [pending](const QVariant& value) {
                              pending->value = value;
                              pending->done = true;
                              if (pending->loop)
                                  pending->loop->quit();
                          });
    // Checks first in case the answer already arrived, then waits. On timeout the result is an
    // invalid QVariant.
    if (!pending->done) {
        QEventLoop loop;
        pending->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pending->value;
}

QString NavigatorFrame::getContents()
{
    auto pending = std::make_shared<PendingResult>();
    m_page->toHtml([pending](const QString& text) {
        pending->value = text;
        pending->done = true;
        if (pending->loop)
            pending->loop->quit();
    });
    if (!pending->done) {
        QEventLoop loop;
        pending->loop = &loop;
        // A fixed 10-second wait; on timeout the result is an empty string.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pending->value.toString().trimmed();
}

QPageLayout NavigatorFrame::printLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(19.05, 19.05, 19.05, 19.05), QPageLayout::Millimeter);
}

QByteArray NavigatorFrame::printPdf(const QPageLayout& layout, int timeoutMs)
{
    // On paper a long word or line of text wraps rather than running past the page's side.
    evaluateScript(
        QStringLiteral("(function(){if(document.getElementById('zarvic-print'))return;"
                       "var s=document.createElement('style');s.id='zarvic-print';s.textContent="
                       "'@media print{body{overflow-wrap:break-word}pre{white-space:pre-wrap}}';"
                       "(document.head||document.documentElement).appendChild(s);})()"));
    auto pending = std::make_shared<PendingResult>();
    m_page->printToPdf(
        [pending](const QByteArray& pdf) {
            pending->value = pdf;
            pending->done = true;
            if (pending->loop)
                pending->loop->quit();
        },
        layout);
    // On timeout the value is empty, so the PDF comes back as an empty byte array.
    if (!pending->done) {
        QEventLoop loop;
        pending->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pending->value.toByteArray();
}

bool NavigatorFrame::savePdf(const QString& path)
{
    const QByteArray pdf = printPdf(printLayout());
    // An empty PDF, for example after a timeout, fails without touching the target file.
    if (pdf.isEmpty())
        return false;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() && file.commit();
}

} // namespace zarvic::gui
