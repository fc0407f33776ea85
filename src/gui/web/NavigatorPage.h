#pragma once

#include "gui/web/ContentScheme.h"

#include <QUrl>
#include <QWebEnginePage>

namespace zarvic::gui {

// The page of a NavigatorFrame: the program's profile, and no navigation but the ones the
// program starts itself.
class NavigatorPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit NavigatorPage(QObject* parent) : QWebEnginePage(ContentScheme::profile(), parent) {}
    // The one main-frame navigation the program itself starts next; anything else is refused.
    QUrl expected;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame) {
            if (expected.isValid() && type != NavigationTypeBackForward &&
                type != NavigationTypeReload &&
                url.adjusted(QUrl::RemoveFragment) == expected.adjusted(QUrl::RemoveFragment)) {
                expected = QUrl();
                return true;
            }
        } else if (url.scheme() == QLatin1String("zarvic") ||
                   url.scheme() == QLatin1String("about")) {
            return true; // frames of the page itself; the profile serves nothing else
        }
        qCDebug(lcContentPages) << "navigation refused" << url << type
                                << (isMainFrame ? "main frame" : "frame");
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override
    {
        qCDebug(lcContentPages) << "console" << source << line << message;
    }
};

} // namespace zarvic::gui
