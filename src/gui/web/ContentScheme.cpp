/*
 * Serves the program's own "zarvic:" scheme through one browser profile. Generated pages and
 * document files are recorded in process-wide tables under random paths. A scheme handler answers
 * each GET for host "content" either from those tables or from the loaded content's images folder.
 * Every HTML reply passes through servedHtml, which rewrites file: links into that folder as
 * scheme addresses and inserts a Content-Security-Policy meta element. A request interceptor on
 * the same profile lets through only scheme addresses on that host, data: and blob:, and top-level
 * loads of archive files that publishDocument recorded. withdraw undoes publishPage and
 * publishDocument.
 */
#include "gui/web/ContentScheme.h"

#include "core/package/Content.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace zarvic::gui {
using namespace zarvic::core;

// The default threshold is QtWarningMsg, so the qCDebug traces below stay silent unless logging
// rules enable "zarvic.pages".
Q_LOGGING_CATEGORY(lcContentPages, "zarvic.pages", QtWarningMsg)

namespace {
// Without it the handler and the guard would not recognise their own addresses. It is compared
// with URL schemes after conversion to QString.
const QByteArray kScheme = QByteArrayLiteral("zarvic");
// This is the only host served. The handler fails, and resolveContentFile returns empty, for any
// other host under the scheme.
const QString kHost = QStringLiteral("content");

// What has been published: generated pages in memory, documents as files. Keys are URL paths.
// The browser calls the handler and the guard on the user-interface thread, like everything else.
struct Published
{
    // For generated pages this holds the body with a UTF-8 byte-order mark already prepended. It
    // is empty for documents.
    QByteArray html;
    // The absolute path of a published document. When it is empty, the handler treats the entry as
    // an in-memory page.
    QString file;
};

// Created on first use and never cleared as a whole. Each entry stays until withdraw removes its
// path, so every publish call that is never withdrawn keeps its page in memory.
QHash<QString, Published>& published()
{
    static QHash<QString, Published> entries;
    return entries;
}

// Web archives are read by the browser only from files: their exact addresses.
QSet<QUrl>& archives()
{
    // Holds bare file: URLs with no fragment or query, because requestAllowed and withdraw strip
    // both before comparing.
    static QSet<QUrl> urls;
    return urls;
}

// Two 64-bit values from the system generator, each written in base 36 and joined with no
// separator. The length therefore varies, up to 26 characters. For example, values 35 and 36 give
// "z" + "10" = "z10".
QString newToken()
{
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QString::number(words[0], 36) + QString::number(words[1], 36);
}

// Empty when no content is loaded. An empty folder turns off link rewriting in servedHtml and
// makes resolveContentFile find nothing.
QString imagesDir()
{
    return g_content ? g_content->imagesDir : QString();
}

bool isHtmlName(const QString& name)
{
    // Only the part after the last dot counts, ignoring case: "Page.HTM" matches, "page.html.bak"
    // does not.
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

bool isArchiveName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("mht") || suffix == QLatin1String("mhtml");
}

class ContentSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // The checks run in a fixed order: wrong method or host is refused first. Next, the published
    // table is searched, where a page is served from memory and a document from its file. Only
    // then is the path looked up inside the images folder.
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        if (job->requestMethod() != QByteArrayLiteral("GET") || url.host() != kHost) {
            qCDebug(lcContentPages) << "refused" << job->requestMethod() << url;
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString images = imagesDir();
        // QUrl::path() decodes by default, and query and fragment are not part of it. So
        // "…/.zarvic-page-z10.html#top" still finds its entry.
        const auto entry = published().constFind(url.path());
        QString file;
        if (entry != published().cend()) {
            if (entry->file.isEmpty()) {
                replyHtml(job, entry->html, images);
                return;
            }
            file = entry->file;
        } else {
            file = ContentScheme::resolveContentFile(url, images);
        }
        if (file.isEmpty()) {
            qCDebug(lcContentPages) << "not found" << url;
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The file is parented to the job, so it lives as long as the reply that reads from it.
        auto* device = new QFile(file, job);
        // A file that vanished or cannot be read gets the same answer as an unknown path.
        if (!device->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The decision follows the stored file name, not the address. HTML is read whole so it can
        // be rewritten and given the policy; any other file is streamed unchanged.
        if (isHtmlName(file)) {
            replyHtml(job, device->readAll(), images);
            return;
        }
        // The type is chosen by extension alone, with no look at the content. An unknown extension
        // falls back to QMimeDatabase's default, application/octet-stream.
        const QByteArray mime =
            QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toLatin1();
        job->reply(mime, device);
    }

private:
    // The buffer is parented to the job, so it is freed with it. No charset is sent: the encoding
    // comes from the byte-order mark or the page's own declaration.
    static void replyHtml(QWebEngineUrlRequestJob* job, const QByteArray& html,
                          const QString& images)
    {
        auto* buffer = new QBuffer(job);
        buffer->setData(ContentScheme::servedHtml(html, images));
        buffer->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html"), buffer);
    }
};

class ContentRequestGuard : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // Runs for every request of the profile, subresources included. mainFrame separates top-level
    // navigations from frames, images and scripts, so an archive file can only be opened as a
    // whole page.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const bool mainFrame =
            info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        if (!ContentScheme::requestAllowed(info.requestUrl(), mainFrame)) {
            qCDebug(lcContentPages)
                << "blocked" << info.requestUrl() << "type" << info.resourceType();
            // Cancels the request before it is made. The page sees a failed load.
            info.block(true);
        }
    }
};
} // namespace

namespace ContentScheme {
void registerScheme()
{
    // A scheme with no local rights: its pages cannot read "file:" addresses, and being neither
    // secure nor local it gets no powers beyond those of an ordinary web page.
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Empty flags: the scheme is marked neither secure nor local, nor given any other extra right.
    scheme.setFlags({});
    QWebEngineUrlScheme::registerScheme(scheme);
}

// The QPointer clears itself if the profile is deleted with the application object, and the next
// call then builds a new one. A QCoreApplication must exist, because it becomes the parent.
QWebEngineProfile* profile()
{
    static QPointer<QWebEngineProfile> instance;
    if (instance)
        return instance;
    // A profile built without a storage name is off the record: no profile data is kept on disk.
    instance = new QWebEngineProfile(QCoreApplication::instance()); // off the record
    // Handler and guard are parented to the profile and go with it.
    instance->installUrlSchemeHandler(kScheme, new ContentSchemeHandler(instance));
    instance->setUrlRequestInterceptor(new ContentRequestGuard(instance));
    // Together with the cookie policy below, this keeps cache and cookies in memory only.
    instance->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    instance->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = instance->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    // WebRTC may use only public network interfaces, so local interface addresses are not offered
    // to pages.
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    return instance;
}

QUrl publishPage(const QByteArray& utf8Html)
{
    const QString path = QStringLiteral("/.zarvic-page-") + newToken() + QStringLiteral(".html");
    // The mark makes the encoding certain whatever the page declares.
    published().insert(path, Published{QByteArrayLiteral("\xEF\xBB\xBF") + utf8Html, QString()});
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setHost(kHost);
    url.setPath(path);
    return url;
}

QUrl publishDocument(const QString& path)
{
    // Archives are not served through the scheme. Their file: address is recorded instead, so the
    // guard admits exactly that file as a main-frame load.
    if (isArchiveName(path)) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        archives().insert(url);
        return url;
    }
    // The original suffix is kept on the key so the address ends like the file. Example:
    // "report.pdf" becomes "/.zarvic-doc-z10.pdf". The handler itself decides HTML and MIME type
    // by the stored path.
    const QString suffix = QFileInfo(path).suffix();
    const QString key = QStringLiteral("/.zarvic-doc-") + newToken() +
                        (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    // The path is made absolute now, so a later change of working directory does not matter.
    // Existence is not checked here: a missing file fails later as not found.
    published().insert(key, Published{QByteArray(), QFileInfo(path).absoluteFilePath()});
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setHost(kHost);
    url.setPath(key);
    return url;
}

void withdraw(const QUrl& url)
{
    // Fragment and query are dropped so an address loaded with an anchor, as loadFile makes, still
    // matches its key. Empty or foreign addresses fall through both branches and change nothing.
    const QUrl bare = url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery);
    if (bare.scheme() == QLatin1String("file"))
        archives().remove(bare);
    else if (bare.scheme() == QString::fromLatin1(kScheme) && bare.host() == kHost)
        published().remove(bare.path());
}

QByteArray contentSecurityPolicy()
{
    // Only "zarvic:" and, for media-like kinds, data: and blob: may load. Inline script and style
    // are allowed. Network connections, plugins, workers, manifests and form posts are all
    // refused, and <base> may only point into the scheme.
    return QByteArrayLiteral(
        "default-src 'none'; script-src zarvic: 'unsafe-inline'; style-src zarvic: "
        "'unsafe-inline'; "
        "img-src zarvic: data: blob:; font-src zarvic: data:; media-src zarvic: data: blob:; "
        "frame-src zarvic:; connect-src 'none'; object-src 'none'; worker-src 'none'; "
        "manifest-src 'none'; form-action 'none'; base-uri zarvic:");
}

QByteArray withContentPolicy(const QByteArray& source)
{
    QByteArray html = source;
    // UTF-16 text with a mark is rewritten as UTF-8 with a mark. This lets the ASCII meta element
    // be inserted as plain bytes and keeps the encoding detectable.
    if (html.startsWith("\xFF\xFE") || html.startsWith("\xFE\xFF")) {
        const bool little = html.startsWith("\xFF\xFE");
        // Character count excludes the 2-byte mark; a trailing odd byte is not read.
        QString text(html.size() / 2 - 1, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const uchar a = uchar(html[2 + 2 * i]), b = uchar(html[3 + 2 * i]);
            // Little-endian puts the low byte first: bytes 0x41 0x00 give 'A' after FF FE, while
            // 0x00 0x41 give 'A' after FE FF.
            text[i] = QChar(little ? ushort(a | b << 8) : ushort(b | a << 8));
        }
        html = QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    }
    // Scanning starts past a UTF-8 mark so the meta element lands after it, not in front of it.
    qsizetype at = html.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Skips blanks, comments, "<!…>" and "<?…>" in any number and order, stopping at the first
    // other byte. For "<?xml …?>\n<!DOCTYPE html>\n<html>", the insertion point ends at "<html>".
    for (;;) {
        while (at < html.size() && (html[at] == ' ' || html[at] == '\t' || html[at] == '\r' ||
                                    html[at] == '\n' || html[at] == '\f'))
            ++at;
        qsizetype end = -1;
        if (html.mid(at, 4) == "<!--") {
            // The search starts after "<!--", so "<!-->" is not taken as closing itself.
            end = html.indexOf("-->", at + 4);
            end = end < 0 ? -1 : end + 3;
        } else if (html.mid(at, 2) == "<!" || html.mid(at, 2) == "<?") {
            end = html.indexOf('>', at);
            end = end < 0 ? -1 : end + 1;
        }
        // An unterminated comment or declaration stops the scan, and the meta element goes in
        // front of it.
        if (end < 0)
            break;
        at = end;
    }
    const QByteArray meta =
        QByteArrayLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"") +
        contentSecurityPolicy() + QByteArrayLiteral("\">");
    // A policy given by a meta element applies from where it appears. Putting it before the first
    // element keeps every script and style of the page under it.
    return html.insert(at, meta);
}

QByteArray servedHtml(const QByteArray& html, const QString& imagesDir)
{
    // Without an images folder there is nothing to rewrite; only the policy is added.
    if (imagesDir.isEmpty())
        return withContentPolicy(html);
    // "file:///tmp/.../images/x.gif" (any number of slashes, the folder as written or
    // percent-encoded) becomes "zarvic://content/x.gif". Bytes are compared, so a page keeps
    // whatever encoding it has.
    QString dir = QDir::cleanPath(imagesDir);
    // The scan below skips every slash after "file:", so the folder is compared with its leading
    // slashes removed too. "/tmp/x/images" becomes "tmp/x/images".
    while (dir.startsWith(QLatin1Char('/')))
        dir.remove(0, 1);
    // The folder is matched both as written and percent-encoded with '/' kept. When both forms are
    // the same bytes, the second test simply repeats the first.
    const QByteArray forms[] = {dir.toUtf8(), QUrl::toPercentEncoding(dir, "/")};
    // The lowered copy is used only to find "file:" in any case. Its length equals the original's,
    // so indexes carry over, while the folder comparison stays case-sensitive on the original
    // bytes.
    const QByteArray lower = html.toLower();
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype at = lower.indexOf("file:"); at >= 0; at = lower.indexOf("file:", at + 1)) {
        qsizetype rest = at + 5;
        while (rest < html.size() && html[rest] == '/')
            ++rest;
        for (const QByteArray& form : forms) {
            const qsizetype end = rest + form.size();
            if (form.isEmpty() || html.mid(rest, form.size()) != form)
                continue;
            // The folder must end at a slash, backslash, quote or the end of the page, so a link
            // into "images2" is not taken for "images".
            if (end < html.size() && html[end] != '/' && html[end] != '\\' && html[end] != '"' &&
                html[end] != '\'')
                continue;
            out += html.mid(from, at - from);
            out += "zarvic://content";
            from = end;
            break;
        }
    }
    out += html.mid(from);
    return withContentPolicy(out);
}

QString resolveContentFile(const QUrl& url, const QString& imagesDir)
{
    if (imagesDir.isEmpty() || url.host() != kHost)
        return QString();
    // Decoding first means "%2e%2e" is seen as ".." by the check below.
    const QString path = url.path(QUrl::FullyDecoded);
    // Empty segments are dropped, so "//a.gif" names the same file as "/a.gif"; a bare "/" has no
    // parts and is refused.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    for (const QString& part : parts) {
        // Backslashes are refused as well, so no segment can carry a hidden separator.
        if (part == QLatin1String(".") || part == QLatin1String("..") ||
            part.contains(QLatin1Char('\\')))
            return QString();
    }
    // Canonical paths resolve symbolic links and are empty for anything that does not exist. The
    // prefix test therefore compares where files really are.
    const QString root = QFileInfo(imagesDir).canonicalFilePath();
    const QFileInfo file(imagesDir + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    const QString real = file.canonicalFilePath();
    // Adding '/' keeps a sibling such as "/imgs2/a" from passing as inside "/imgs". A link that
    // leads out of the folder fails the same test, and directories are refused.
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + QLatin1Char('/')) ||
        !QFileInfo(real).isFile())
        return QString();
    return real;
}

bool requestAllowed(const QUrl& url, bool mainFrame)
{
    // Any scheme not named below, such as http, ws or ftp, ends in false.
    const QString scheme = url.scheme();
    if (scheme == QString::fromLatin1(kScheme))
        return url.host() == kHost;
    // Inline data and blob addresses hold nothing fetched from outside the page, and the policy
    // also limits where they may be used.
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    if (scheme == QLatin1String("file"))
        return mainFrame &&
               archives().contains(url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery));
    return false;
}
} // namespace ContentScheme

} // namespace zarvic::gui
