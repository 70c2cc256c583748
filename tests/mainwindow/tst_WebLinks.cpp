/*
 * Checks which URLs may leave the program or be followed inside it, at three places: the helper's
 * link slot, the page's navigation decision, and the page's linkClicked signal when links are
 * delegated. Each test is driven by a table of URLs and expected outcomes and builds new objects
 * for every row. Nothing is loaded: the slot and the decision are called directly, and a recorder
 * or a signal spy shows what came out.
 */
#include "KelvoAnalystUi_WebPage.h"
#include "KelvoAnalystUi_WebView.h"
#include "KelvoAnalyst_WebviewHelper.h"
#include "KelvoTest_LauncherRecorder.h"

#include <QSignalSpy>
#include <QWebFrame>
#include <QtTest>

namespace {

// The page's navigation decision, called as the web engine calls it.
class PageProbe : public KelvoAnalystUi_WebPage
{
public:
    // acceptNavigationRequest() is protected in QWebPage, so a subclass is needed to call it. The
    // request is made for the main frame.
    bool decide(const QUrl& url, NavigationType type)
    {
        return acceptNavigationRequest(mainFrame(), QNetworkRequest(url), type);
    }
};

} // namespace

class tst_WebLinks : public QObject
{
    Q_OBJECT

private slots:
    void helperHandsOnWebLinksOnly_data();
    void helperHandsOnWebLinksOnly();
    void pageFollowsWebSchemesOnly_data();
    void pageFollowsWebSchemesOnly();
    void delegatedLinksAreWebLinksOnly_data();
    void delegatedLinksAreWebLinksOnly();
};

void tst_WebLinks::helperHandsOnWebLinksOnly_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("handedOn");
    QTest::newRow("http") << QUrl("http://127.0.0.1/a") << true;
    QTest::newRow("https") << QUrl("https://127.0.0.1/b?x=1") << true;
    // QUrl turns the scheme into lower case while parsing, so this row must behave like plain
    // http.
    QTest::newRow("upper-case scheme") << QUrl("HTTP://127.0.0.1/c") << true;
    QTest::newRow("local file") << QUrl("file:///etc/passwd") << false;
    QTest::newRow("mail") << QUrl("mailto:x") << false;
    QTest::newRow("script") << QUrl("javascript:alert(1)") << false;
    QTest::newRow("ftp") << QUrl("ftp://127.0.0.1/f") << false;
    QTest::newRow("empty") << QUrl() << false;
}

void tst_WebLinks::helperHandsOnWebLinksOnly()
{
    QFETCH(QUrl, url);
    QFETCH(bool, handedOn);
    // New for each row, so its list holds only what this one click handed on.
    KelvoTest_LauncherRecorder launcher;
    KelvoAnalyst_WebviewHelper helper;
    helper.slot_LinkClicked(url);
    QCOMPARE(launcher.urls, handedOn ? QList<QUrl>{url} : QList<QUrl>());
}

void tst_WebLinks::pageFollowsWebSchemesOnly_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("followed");
    QTest::newRow("http link") << QUrl("http://127.0.0.1/a") << int(QWebPage::NavigationTypeLinkClicked) << true;
    QTest::newRow("https form") << QUrl("https://127.0.0.1/f") << int(QWebPage::NavigationTypeFormSubmitted) << true;
    QTest::newRow("file link") << QUrl("file:///etc/passwd") << int(QWebPage::NavigationTypeLinkClicked) << false;
    QTest::newRow("mail link") << QUrl("mailto:x") << int(QWebPage::NavigationTypeLinkClicked) << false;
    // No click is involved here; the scheme alone must be enough to refuse it.
    QTest::newRow("file by script") << QUrl("file:///etc/passwd") << int(QWebPage::NavigationTypeOther) << false;
}

void tst_WebLinks::pageFollowsWebSchemesOnly()
{
    QFETCH(QUrl, url);
    QFETCH(int, type);
    QFETCH(bool, followed);
    PageProbe page;
    QCOMPARE(page.decide(url, QWebPage::NavigationType(type)), followed);
}

void tst_WebLinks::delegatedLinksAreWebLinksOnly_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("delegated");
    QTest::newRow("http") << QUrl("http://127.0.0.1/a") << true;
    QTest::newRow("local file") << QUrl("file:///etc/passwd") << false;
    QTest::newRow("mail") << QUrl("mailto:x") << false;
}

// The decision is false for every row, so it cannot tell an accepted link from a refused one. Only
// the number of linkClicked signals does: one for http, none for file or mailto.
void tst_WebLinks::delegatedLinksAreWebLinksOnly()
{
    QFETCH(QUrl, url);
    QFETCH(bool, delegated);
    PageProbe page;
    // QWebPage delegates no links by default, so without this policy the signal would not come.
    page.setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    QSignalSpy clicks(&page, &QWebPage::linkClicked);
    // Delegated: the page itself never navigates.
    QVERIFY(!page.decide(url, QWebPage::NavigationTypeLinkClicked));
    QCOMPARE(clicks.size(), delegated ? 1 : 0);
    // Rows that are not delegated leave the spy empty, and at(0) needs an entry.
    if (delegated)
        QCOMPARE(clicks.at(0).at(0).toUrl(), url);
}

QTEST_MAIN(tst_WebLinks)
#include "tst_WebLinks.moc"
