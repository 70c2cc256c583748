/*
 * Shows a contract web page and turns the user's answer into the dialog's Accepted or Rejected
 * result. The caller first stores the prefix and id with setOrderPrefix, then calls
 * setIndentureInfo, which builds the address from them and the session's names and loads it. The
 * view's load signals switch 确定 on and off, while a click on either button ends the dialog and
 * locks both. m_answered ties the two paths together: once it is set, a late load cannot enable 确定
 * again.
 */
#include "QPeltClient_IndentureDialog.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoAnalystUi_WebPage.h"
#include "KelvoAnalystUi_WebView.h"
#include "KelvoTrade_ButtonStyle.h"
#include "KelvoLogging.h"
#include "QKelvoTrade.h"
#include "TradePriceText.h"
#include "TradeSettings.h"
#include "TradeWebReplies.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

QPeltClient_IndentureDialog::QPeltClient_IndentureDialog(QWidget* parent)
    : QDialog(parent)
{
    new KelvoAnalystUi_HelperSelfDialog(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QPeltClient_IndentureDialog"));
    resize(743, 418);
    setWindowTitle(QStringLiteral("协议"));
    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // Only the top margin is replaced, by 30; the other three stay as the style gives them.
    const QMargins margins = verticalLayout_2->contentsMargins();
    verticalLayout_2->setContentsMargins(margins.left(), 30, margins.right(), margins.bottom());
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_webView = new KelvoAnalystUi_WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    m_webView->setUrl(QUrl(QStringLiteral("about:blank")));
    verticalLayout->addWidget(m_webView);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton = new QPushButton(QStringLiteral("确定"), this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    horizontalLayout->addWidget(pushButton);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_2 = new QPushButton(QStringLiteral("取消"), this);
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    horizontalLayout->addWidget(pushButton_2);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout_2->addLayout(verticalLayout);
    connect(pushButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(pushButton_2, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(743, 418);
    // The style functions are given the object names, so both buttons must have been named by now.
    setStyleSheet(tealButtonStyle(pushButton->objectName()) + greenButtonStyle(pushButton_2->objectName()));
    // After the form's own connections: accept() or reject() runs first.
    connect(pushButton, &QPushButton::clicked, this, &QPeltClient_IndentureDialog::slot_onClick);
    connect(pushButton_2, &QPushButton::clicked, this, &QPeltClient_IndentureDialog::slot_onClick);
    // A contract is agreed to as read: 确定 (and Enter, its default) waits
    // for the centre's page to have loaded.
    pushButton->setDefault(true);
    // While the default button is disabled, Enter does nothing; it does not pass on to 取消.
    pushButton->setEnabled(false);
    // This also covers a later navigation inside the page: 确定 goes off again until the new page
    // has loaded.
    connect(m_webView, &QWebView::loadStarted, this, [this] { pushButton->setEnabled(false); });
    connect(m_webView, &QWebView::loadFinished, this, &QPeltClient_IndentureDialog::slot_pageLoaded);
}

QPeltClient_IndentureDialog::~QPeltClient_IndentureDialog()
{
    // The page, going with the children, still reports its load: the dialog,
    // already half gone, no longer answers it.
    m_webView->disconnect(this);
}

// Call this before setIndentureInfo, which reads both values at once when it builds the address;
// otherwise the page is asked for with id 0 and an empty prefix.
void QPeltClient_IndentureDialog::setOrderPrefix(const QString& prefix, int id)
{
    m_prefix = prefix;
    m_id = id;
}

void QPeltClient_IndentureDialog::setIndentureInfo(const QString& code, const QString&, bool, int, double price, int,
                                                   const QString&, const QString&, const QString&, const QString&,
                                                   const QString&, double, double, double, double, double, double,
                                                   bool isListing, const QString& lister)
{
    // Without a session the user and holder go out as empty values; the page is still asked for.
    const QKelvoTrade* session = QKelvoTrade::instance();
    const QString user = session ? session->userName() : QString();
    const QString holder = session ? session->holderName : QString();
    // The values are already percent-encoded. Strict parsing makes a malformed address invalid,
    // where the default tolerant mode would try to repair it.
    const QUrl url(
        indentureAddress(AgreementUrl, m_id, user, holder, m_prefix, priceText(code, price), isListing, lister),
        QUrl::StrictMode);
    // Only the centre's web address is loaded; any other leaves the page blank.
    if (!url.isValid() || !KelvoAnalystUi_WebPage::isWebUrl(url)) {
        // Only the scheme is logged, as the full address carries the user's, holder's and lister's
        // names. 确定 stays disabled on the starting page, so a refused contract cannot be agreed
        // to.
        qCWarning(lcTrade) << "contract address refused:" << url.scheme();
        return;
    }
    m_webView->load(url);
}

QString QPeltClient_IndentureDialog::indentureAddress(const QString& agreementUrl, int id, const QString& user,
                                                      const QString& holder, const QString& prefix,
                                                      const QString& price, bool isListing, const QString& lister)
{
    // The three texts go into one arg() call on purpose. Encoded values contain sequences such as
    // %20, which a further chained arg() would take for place markers. Id 12, user ann, holder li,
    // prefix BL and price 3.5 give id=12&u=ann&n=li&t=BL&p=3.5; a listing by bob adds &lu=bob
    // before &p.
    QString query = QStringLiteral("id=%1&u=%2&n=%3&t=%4").arg(id).arg(tradeQueryValue(user), tradeQueryValue(holder),
                                                                     tradeQueryValue(prefix));
    if (isListing)
        query += QStringLiteral("&lu=") + tradeQueryValue(lister);
    query += QStringLiteral("&p=") + tradeQueryValue(price);
    return agreementUrl + query;
}

// Runs for both buttons, after accept() or reject() has set the result. m_answered is never
// cleared, so another contract needs a new dialog.
void QPeltClient_IndentureDialog::slot_onClick()
{
    m_answered = true;
    pushButton->setEnabled(false);
    pushButton_2->setEnabled(false);
}

// 确定 needs all three: a load that succeeded, no answer given yet, and a web address in the view. A
// failed load therefore leaves only 取消 to press.
void QPeltClient_IndentureDialog::slot_pageLoaded(bool ok)
{
    // The blank page the view starts with is no contract.
    pushButton->setEnabled(ok && !m_answered && KelvoAnalystUi_WebPage::isWebUrl(m_webView->url()));
}
