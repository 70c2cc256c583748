/*
 * Shows the buy and sell listings of one commodity in two tables and sends a take at the press of
 * a row's button. setMerpCode picks the commodity and, for each side, shows the cached reply or
 * empties the table and asks for a new one. fillRows turns a reply into rows and marks each button
 * with its side and row. slot_BtnClicked uses those marks to find the listing in the cached reply
 * again, so table rows and reply entries must keep the same order. Cache, queries and refresh
 * handling come from the base class.
 */
#include "QPeltClient_OrderSelectWidget.h"

#include "QKelvoTrade.h"
#include "TradeLog.h"
#include "TradeNotSentText.h"
#include "TradePriceText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 25;
constexpr int kPriceColumn = 3;
// Doubles as the number of text columns: fillRows writes 0 to 4 as items and puts the button in 5.
// A new text column has to move it, along with the header labels and the column count.
constexpr int kTakeColumn = 5;

// The row is made without a parent; the layout it is added to takes it over. The expanding spacer
// keeps the title and its refresh button together on the left.
QHBoxLayout* titleRow(QWidget* parent, const char* name, const char* labelName, const QString& text,
                      const QString& style, QPushButton* refresh)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(labelName));
    label->setStyleSheet(style);
    auto* row = new QHBoxLayout;
    row->setObjectName(QLatin1String(name));
    row->addWidget(label);
    row->addWidget(refresh);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}

QTableWidget* listingTable(QWidget* parent, const char* name)
{
    auto* table = new QTableWidget(0, 6, parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels({QStringLiteral("商品码"), QStringLiteral("商品品种"), QStringLiteral("用户名"),
                                      QStringLiteral("委托价"), QStringLiteral("未成交量"), QStringLiteral("摘牌")});
    table->setShowGrid(true);
    table->horizontalHeader()->setDefaultSectionSize(60);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

QPeltClient_OrderSelectWidget::QPeltClient_OrderSelectWidget(QWidget* parent)
    : KelvoTrade_ListingWidget(parent)
{
    setObjectName(QStringLiteral("QPeltClient_OrderSelectWidget"));
    resize(541, 338);
    auto* buyPB = new QPushButton(this);
    buyPB->setObjectName(QStringLiteral("buyPB"));
    auto* sellPB = new QPushButton(this);
    sellPB->setObjectName(QStringLiteral("sellPB"));
    styleRefreshButtons(buyPB, sellPB);
    buytable = listingTable(this, "buytable");
    selltable = listingTable(this, "selltable");
    styleTable(buytable);
    styleTable(selltable);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addLayout(titleRow(this, "horizontalLayout", "label", QStringLiteral("一对一买入摘牌"),
                               QStringLiteral("color:#e82a10;\nfont: 12pt;\nfont:bold;"), buyPB));
    layout->addWidget(buytable);
    layout->addLayout(titleRow(this, "horizontalLayout_2", "label_2", QStringLiteral("一对一卖出摘牌"),
                               QStringLiteral("color:#2f7af2;\nfont: 12pt;\nfont:bold;"), sellPB));
    layout->addWidget(selltable);
    for (QPushButton* button : {buyPB, sellPB})
        connect(button, &QPushButton::clicked, this, &KelvoTrade_ListingWidget::slot_pbClicked);
}

void QPeltClient_OrderSelectWidget::setMerpCode(const QString& code, int id)
{
    // Set before the loop: showCached and query are told only the side, so the commodity has to be
    // in place already.
    merpCode = code;
    varietyId = id;
    for (bool isBuy : {true, false}) {
        if (showCached(isBuy))
            continue;
        // Without this the old commodity's rows would stay until the answer comes, and their
        // buttons would look up their row in the new commodity's reply. If only the buy side is
        // cached, the buy table fills at once and the sell table waits empty.
        clearTable(isBuy ? buytable : selltable);
        query(isBuy);
    }
}

void QPeltClient_OrderSelectWidget::clearTable(QTableWidget* table)
{
    // clearContents keeps the header labels, which clear() would remove. The take buttons go with
    // their rows.
    table->clearContents();
    table->setRowCount(0);
}

void QPeltClient_OrderSelectWidget::fillRows(const QSharedPointer<tOrderSelectInfoResponse>& reply, bool isBuy)
{
    QTableWidget* table = isBuy ? buytable : selltable;
    clearTable(table);
    for (int r = 0; r < reply->list.size(); ++r) {
        const QSharedPointer<tOrderSelectInfo>& listing = reply->list.at(r);
        // A null entry still gets its row, left blank and without a button. Skipping it would make
        // the next insertRow point past the end of the table, which Qt ignores.
        table->insertRow(r);
        table->setRowHeight(r, kRowHeight);
        if (!listing)
            continue;
        // Comes before the texts are collected, since mpname is read from the same listing just
        // below.
        fillMerpName(*listing);
        const QString texts[] = {listing->mmcode, listing->mpname, listing->ip,
                                 priceText(listing->mmcode, listing->price), fixed(listing->oddnumber, 2)};
        for (int column = 0; column < kTakeColumn; ++column) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            setCellText(item, texts[column]);
            table->setItem(r, column, item);
        }
        auto* take = new QPushButton(QStringLiteral("摘牌"));
        take->setStyleSheet(takeButtonStyle());
        // The slot has only the button to go by, so the side and the reply index travel as
        // properties. setCellWidget hands the button to the table.
        take->setProperty("isBuy", isBuy);
        take->setProperty("row", r);
        connect(take, &QPushButton::clicked, this, &QPeltClient_OrderSelectWidget::slot_BtnClicked);
        table->setCellWidget(r, kTakeColumn, take);
    }
    widenToFit(table, kPriceColumn);
}

void QPeltClient_OrderSelectWidget::slot_BtnClicked()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot
    // returns here.
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const bool isBuy = button->property("isBuy").toBool();
    const int row = button->property("row").toInt();
    // The reply is looked up at the press, not kept from the fill. The checks below therefore run
    // on what the cache holds now.
    const QSharedPointer<tOrderSelectInfoResponse> reply = cachedReply(merpCode, isBuy);
    if (!reply) {
        writeTradeLog(QStringLiteral("QPeltClient_OrderSelectWidget slot_BtnClicked 1"));
        return;
    }
    // An index outside the reply gives a null listing: row 4 of a reply with 3 entries is logged
    // and nothing is sent.
    const QSharedPointer<tOrderSelectInfo> listing
        = row >= 0 && row < reply->list.size() ? reply->list.at(row) : QSharedPointer<tOrderSelectInfo>();
    // The open quantity is what can be taken; nothing open, nothing to take.
    if (!listing || !takeable(*listing, merpCode) || listing->oddnumber <= 0) {
        writeTradeLog(QStringLiteral("QPeltClient_OrderSelectWidget slot_BtnClicked 2"));
        return;
    }
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session)
        return;
    // One press, one take: the button comes back with the next fill.
    TradeRequest* take = session->slot_addOrder(listing->mmcode, isBuy ? 0 : 1, listing->oddnumber, takePrice(*listing),
                                                0, 0, 0, 0, 2, 0, 0, 0, listing->id, varietyId, listing->SMName, 0);
    // Returning before the button is disabled lets the user press it again after a failed send.
    if (!take) {
        session->showMessage(tradeNotSentText(TradeAction::Take));
        return;
    }
    // Disabled before the signal: a receiver that refills the table would drop this button, so it
    // is not touched afterwards.
    button->setEnabled(false);
    emit takeSent(take);
}
