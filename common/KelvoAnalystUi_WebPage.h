#pragma once

#include <QWebPage>

// The one kind of web page of the program: it follows only http and https
// addresses. Any other scheme a page tries to open (file, mailto, javascript
// handlers of the desktop, ...) is refused with a debug line. Delegated links
// (linkClicked) are subject to the same rule.
class KelvoAnalystUi_WebPage : public QWebPage
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_WebPage(QObject* parent = nullptr);

    // http or https.
    static bool isWebUrl(const QUrl& url);

protected:
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) override;
};
