/*
 * Keeps the latest buy and sell listings of each commodity and gives the listing tables their
 * common looks and checks. query sends a request through the session and returns at once; the
 * reply comes back by signal, is cached by code and side, and reaches fillRows if its commodity is
 * the one shown. showCached fills the rows from that cache without a new request. The remaining
 * helpers prepare listings, cell texts and quantities for display and taking.
 */
#include "KelvoTrade_ListingWidget.h"

#include "KelvoAnalystUi_SafeRichText.h"
#include "OrderImages.h"
#include "QKelvoTrade.h"
#include "TradeData.h"
#include "TradeNotSentText.h"
#include "TradePriceText.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <climits>
#include <cmath>

KelvoTrade_ListingWidget::KelvoTrade_ListingWidget(QWidget* parent)
    : QWidget(parent)
{
    registerOrderImages();
    if (QKelvoTrade* session = QKelvoTrade::instance())
        connect(session, &QKelvoTrade::signal_OrderSelectInfoResponse, this,
                &KelvoTrade_ListingWidget::slot_OrderSelectInfoResponse);
}

// Returns a null pointer when no reply for this code and side has arrived yet.
QSharedPointer<tOrderSelectInfoResponse> KelvoTrade_ListingWidget::cachedReply(const QString& code, bool isBuy) const
{
    return (isBuy ? buyReplies : sellReplies).value(code);
}

// A reply for another commodity is cached too, replacing the older one, so showCached can use it
// after a switch.
void KelvoTrade_ListingWidget::slot_OrderSelectInfoResponse(QSharedPointer<tOrderSelectInfoResponse> reply, bool isBuy)
{
    if (!reply)
        return;
    (isBuy ? buyReplies : sellReplies).insert(reply->mmcode, reply);
    // An empty reply has no code: it never matches a commodity shown.
    if (!reply->mmcode.isEmpty() && reply->mmcode == merpCode)
        fillRows(reply, isBuy);
}

// One slot serves both refresh buttons and tells them apart by sender(), so it depends on the
// pointers stored by styleRefreshButtons.
void KelvoTrade_ListingWidget::slot_pbClicked()
{
    const bool isBuy = sender() == m_buyPB;
    if (!isBuy && sender() != m_sellPB)
        return;
    // The user's press is told when it did not go out.
    if (!query(isBuy))
        QKelvoTrade::showTradeMessage(tradeNotSentText(TradeAction::Refresh));
}

// True means the session accepted the request, not that listings have arrived. The last argument
// gives the side, 1 for buy and 0 for sell, in step with the request name.
bool KelvoTrade_ListingWidget::query(bool isBuy)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session)
        return false;
    if (isBuy)
        return session->orderSelect(QStringLiteral("select_dorder_buy"), merpCode, 1);
    return session->orderSelect(QStringLiteral("select_dorder_sell"), merpCode, 0);
}

// False tells the caller that nothing was cached and the rows were left untouched.
bool KelvoTrade_ListingWidget::showCached(bool isBuy)
{
    const QSharedPointer<tOrderSelectInfoResponse> reply = cachedReply(merpCode, isBuy);
    if (!reply)
        return false;
    fillRows(reply, isBuy);
    return true;
}

void KelvoTrade_ListingWidget::styleTable(QTableWidget* table)
{
    table->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section {background-color:qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(85,85,85), "
        "stop:0.5 rgb(86,86,86), stop:1 rgb(85,85,85)); color: rgb(245,245,245); padding-left: 0px; border: 0px; "
        "min-height: 26px;}"));
    table->setStyleSheet(QStringLiteral("border: 1px solid #aaaaaa;"));
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void KelvoTrade_ListingWidget::styleRefreshButtons(QPushButton* buy, QPushButton* sell)
{
    m_buyPB = buy;
    m_sellPB = sell;
    buy->setToolTip(QStringLiteral("刷新买"));
    sell->setToolTip(QStringLiteral("刷新卖"));
    const QString style = buttonStyle(QStringLiteral(":/res/Trade/OrderRefresh_Normal.png"),
                                      QStringLiteral(":/res/Trade/OrderRefresh_Hover.png"),
                                      QStringLiteral(":/res/Trade/OrderRefresh_Press.png"));
    for (QPushButton* button : {buy, sell}) {
        button->setFixedSize(28, 19);
        // Without focus, a click on refresh leaves the keyboard in the field the user was editing.
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(style);
    }
}

// The pressed rule must come after the hover rule: a pressed button is usually hovered as well,
// and between equally specific rules the last one wins.
QString KelvoTrade_ListingWidget::buttonStyle(const QString& normal, const QString& hover, const QString& pressed)
{
    return QStringLiteral("QPushButton {color:white;font: 16px \"微软雅黑\";} QPushButton {border-image: url(") + normal
        + QStringLiteral(");} QPushButton:hover {border-image: url(") + hover
        + QStringLiteral(");} QPushButton:pressed {border-image: url(") + pressed + QStringLiteral(");}");
}

QString KelvoTrade_ListingWidget::takeButtonStyle()
{
    return QStringLiteral("font-size:10pt;background-color:blue;color:white;font:\"微软雅黑\"");
}

// A name already in the listing is kept. constFind looks the code up without adding an entry to
// the shared map, and an unknown code leaves the name empty.
void KelvoTrade_ListingWidget::fillMerpName(tOrderSelectInfo& listing)
{
    if (!listing.mpname.isEmpty())
        return;
    const auto merp = merpMap.constFind(listing.mmcode);
    if (merp != merpMap.constEnd())
        listing.mpname = merp->mpname;
}

// The listing must be for the given code and have a price above 0. Both quantities need only be
// finite, so a quantity of 0 passes here while NaN or infinity does not.
bool KelvoTrade_ListingWidget::takeable(const tOrderSelectInfo& listing, const QString& code)
{
    return listing.mmcode == code && std::isfinite(listing.price) && listing.price > 0
        && std::isfinite(listing.oddnumber) && std::isfinite(listing.number);
}

double KelvoTrade_ListingWidget::takePrice(const tOrderSelectInfo& listing)
{
    return shownPrice(listing.mmcode, listing.price);
}

// The tooltip goes through plainToolTip so that markup in the text is not rendered; the added line
// break is in the tooltip alone.
void KelvoTrade_ListingWidget::setCellText(QTableWidgetItem* item, const QString& text)
{
    item->setText(text);
    item->setToolTip(KelvoAnalystUi_SafeRichText::plainToolTip(text + QStringLiteral("\r\n")));
}

// Cuts off fractions and clamps before the cast, as converting an out-of-range double to int is
// undefined: 2.9 gives 2, 0.5 and -3 give 0, NaN gives 0, and 3e9 gives INT_MAX.
int KelvoTrade_ListingWidget::wholeQuantity(double number)
{
    if (!std::isfinite(number) || number <= 0)
        return 0;
    return number >= double(INT_MAX) ? INT_MAX : int(number);
}

// Keeps trailing zeros and avoids exponents: fixed(3.5, 2) gives "3.50".
QString KelvoTrade_ListingWidget::fixed(double value, int decimals)
{
    return QStringLiteral("%1").arg(value, 0, 'f', decimals);
}

// The cast is needed because QTableView makes sizeHintForColumn protected while QAbstractItemView
// has it public. A column of 80 grows to 95 if its contents want 95, and stays at 80 if they want
// 60.
void KelvoTrade_ListingWidget::widenToFit(QTableWidget* table, int column)
{
    // Never narrower: the tables refill every few seconds and must not jump.
    const int wanted = static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column);
    if (wanted > table->columnWidth(column))
        table->setColumnWidth(column, wanted);
}
