#pragma once

#include <QWebView>

class KelvoAnalystUi_WebPage;

// The program's web view: a QWebView on a KelvoAnalystUi_WebPage, so that
// it follows http and https addresses only.
class KelvoAnalystUi_WebView : public QWebView
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_WebView(QWidget* parent = nullptr);

    KelvoAnalystUi_WebPage* webPage() const { return m_page; }

private:
    KelvoAnalystUi_WebPage* m_page;
};
