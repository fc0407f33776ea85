#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>

class QWebEngineProfile;

namespace zarvic::gui {

Q_DECLARE_LOGGING_CATEGORY(lcContentPages)

// What a package shows is untrusted. Every page of the program is served from the program's
// own "zarvic:" scheme through one browser profile:
// - "zarvic://content/<path>" serves the extracted images folder of the loaded content, and
//   nothing outside it (no "..", no link leading out of it);
// - a generated page or an opened document is published under a random, unguessable name in
//   the same place, for as long as the page that shows it wants it;
// - every request of another scheme is refused (no http, ws, ftp or file: request leaves the
//   browser), except the one deciphered web archive (MHT) a viewer opened, which the browser
//   reads only from a file and shows with its scripts off;
// - every HTML page served carries a Content-Security-Policy that forbids connections, plugins,
//   form submissions and frames from anywhere else.
namespace ContentScheme {
// Registers the scheme; must run before the application object is made.
void registerScheme();

// The one profile every page of the program uses (off the record, made on first use).
QWebEngineProfile* profile();

// Publishes a generated HTML page (UTF-8) and returns its address.
QUrl publishPage(const QByteArray& utf8Html);
// Publishes a document file as it lies on disk (HTML gets the policy on the way out); for a web
// archive (".mht", ".mhtml") the returned address is the file's own "file:" URL, the only one
// of its kind that the profile lets through.
QUrl publishDocument(const QString& path);
// Forgets a page or document published before; unknown addresses are ignored.
void withdraw(const QUrl& url);

// The policy put into every HTML page served.
QByteArray contentSecurityPolicy();
// An HTML page as served: file addresses inside `imagesDir` (as the page builders and the
// document viewer write them) turned into content addresses, and the policy put in.
QByteArray servedHtml(const QByteArray& html, const QString& imagesDir);
// `html` with the policy as a <meta> element before anything that can load or run: after a
// byte-order mark, blanks, comments, an XML declaration and the document type, where the page
// has them. UTF-16 text is given back as UTF-8 (with its mark).
QByteArray withContentPolicy(const QByteArray& html);
// The images folder path of an address "zarvic://content/...", or empty when the address
// names anything outside `imagesDir` (or not a file there).
QString resolveContentFile(const QUrl& url, const QString& imagesDir);
// True when a request for `url` may leave the page at all (the guard of the profile).
bool requestAllowed(const QUrl& url, bool mainFrame);
} // namespace ContentScheme

} // namespace zarvic::gui
