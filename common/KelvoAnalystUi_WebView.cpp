/*
 * Puts the view on a KelvoAnalystUi_WebPage owned by the view.
 */
#include "KelvoAnalystUi_WebView.h"

#include "KelvoAnalystUi_WebPage.h"

KelvoAnalystUi_WebView::KelvoAnalystUi_WebView(QWidget* parent)
    : QWebView(parent)
    , m_page(new KelvoAnalystUi_WebPage(this))
{
    setPage(m_page);
}
