/*
 * Lists the open listings of one commodity beside its three-level quotes and lets the user take a
 * listing. setMerpCode sets the commodity, shows cached replies where there are some and queries
 * for the rest; while the widget is visible a timer repeats both queries. fillRows turns a reply
 * into table rows and stores each listing's data as properties on its take button. A click is
 * served from those properties, not from the row's position in the reply, and ends in a modal take
 * window. Clicks on the lister or variety cell open a web page instead.
 */
#include "QPeltClient_TradeOrderSelectWidget.h"

#include "CenterOnScreen.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "QKelvoTrade.h"
#include "QPeltClient_OrderPutup.h"
#include "TradeData.h"
#include "TradeLog.h"
#include "TradePriceText.h"
#include "TradeSettings.h"
#include "TradeWebPage.h"
#include "TradeWebReplies.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Milliseconds between two queries of both sides while the widget is visible.
constexpr int kRefreshMs = 2000;
constexpr int kRowHeight = 25;
constexpr int kStarColumn = 4;
constexpr int kPriceColumn = 5;
// The button column comes last, so this is also the number of columns before it: the loops over
// text cells run up to it and skip kStarColumn.
constexpr int kTakeColumn = 7;
constexpr int kVarietyColumn = 2;
constexpr int kListerColumn = 3;
// Compared with a plain greater-than: a count of 4 still gets through and 5 is refused.
constexpr int kDayOrderLimit = 4;

// In the titles red stands for buying and blue for selling, both over the listings and over the
// quotes.
const QString kRedStyle = QStringLiteral("color:#e82a10;\nfont: 12pt;\nfont:bold;");
const QString kBlueStyle = QStringLiteral("color:#2f7af2;\nfont: 12pt;\nfont:bold;");

QLabel* titleLabel(QWidget* parent, const char* name, const QString& text, const QString& style)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(style);
    return label;
}

QPushButton* refreshButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QTableWidget* table(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* table = new QTableWidget(0, headers.size(), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(headers);
    table->setShowGrid(true);
    return table;
}

// A title row over a table.
QVBoxLayout* titled(const char* name, const char* rowName, const QList<QWidget*>& row, QTableWidget* table)
{
    // The layouts are made without a parent; the caller's addLayout takes them over. The expanding
    // spacer after the widgets keeps the title and its button at the left edge.
    auto* line = new QHBoxLayout;
    line->setObjectName(QLatin1String(rowName));
    for (QWidget* widget : row)
        line->addWidget(widget);
    line->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* column = new QVBoxLayout;
    column->setObjectName(QLatin1String(name));
    column->addLayout(line);
    column->addWidget(table);
    return column;
}

// A refill every two seconds restyles nothing that kept its style.
void setSheet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// The star strip of a lister level; empty outside 1 .. 5.
QString starImage(int level)
{
    static const char* const images[] = {":/images/oneStart.png", ":/images/towStart.png", ":/images/threeStart.png",
                                         ":/images/fourStart.png", ":/images/fiveStart.png"};
    // The check guards the array access below: level 1 reads index 0 and level 5 index 4, so 0 or
    // 6 would fall outside.
    if (level < 1 || level > 5)
        return QString();
    return QLatin1String(images[level - 1]);
}

} // namespace

QPeltClient_TradeOrderSelectWidget::QPeltClient_TradeOrderSelectWidget(QWidget* parent)
    : KelvoTrade_ListingWidget(parent)
    , refreshTimer(new QTimer(this))
{
    // Has to come first, since it creates the tables that the connections and initQuoteTable below
    // work on. The timer is only connected here; it starts once a commodity is set and the widget
    // is visible.
    buildForm();
    connect(buytable, &QTableWidget::itemClicked, this, &QPeltClient_TradeOrderSelectWidget::slot_getBuyItemAndLook);
    connect(selltable, &QTableWidget::itemClicked, this, &QPeltClient_TradeOrderSelectWidget::slot_getItemAndLook);
    for (QPushButton* button : {m_buyPB, m_sellPB})
        connect(button, &QPushButton::clicked, this, &KelvoTrade_ListingWidget::slot_pbClicked);
    connect(refreshTimer, &QTimer::timeout, this, &QPeltClient_TradeOrderSelectWidget::slot_Update);
    // The label order must agree with updateQuotes, which writes the best buy level into the last
    // row and the best sell level into the first.
    initQuoteTable(mBuyWidget, {QStringLiteral("买3"), QStringLiteral("买2"), QStringLiteral("买1")});
    initQuoteTable(mSellWidget, {QStringLiteral("卖1"), QStringLiteral("卖2"), QStringLiteral("卖3")});
}

void QPeltClient_TradeOrderSelectWidget::buildForm()
{
    setObjectName(QStringLiteral("QPeltClient_TradeOrderSelectWidget"));
    resize(801, 338);
    const QStringList listingHeaders{QStringLiteral("商品码"),   QStringLiteral("商品分类"), QStringLiteral("商品品种"),
                                     QStringLiteral("挂牌用户"), QStringLiteral("用户等级"), QStringLiteral("挂牌价"),
                                     QStringLiteral("未成交量"), QStringLiteral("摘牌")};
    const QStringList quoteHeaders{QStringLiteral("类型"), QStringLiteral("价格"), QStringLiteral("数量")};
    buytable = table(this, "buytable", listingHeaders);
    selltable = table(this, "selltable", listingHeaders);
    for (QTableWidget* listing : {buytable, selltable}) {
        listing->setMinimumWidth(490);
        listing->horizontalHeader()->setDefaultSectionSize(60);
        listing->horizontalHeader()->setStretchLastSection(true);
        // A price is read whole; the short code gives it the room.
        listing->setColumnWidth(0, 46);
        listing->setColumnWidth(kPriceColumn, 80);
        // Every header read whole.
        for (int c = 0; c < listing->columnCount(); ++c)
            listing->setColumnWidth(c, qMax(listing->columnWidth(c), listing->horizontalHeader()->sectionSizeHint(c)));
    }
    mBuyWidget = table(this, "mBuyWidget", quoteHeaders);
    mSellWidget = table(this, "mSellWidget", quoteHeaders);
    for (QTableWidget* quotes : {mBuyWidget, mSellWidget}) {
        // Equal minimum and maximum fix the width; the three columns of 80 take 240 of the 243
        // pixels.
        quotes->setMinimumWidth(243);
        quotes->setMaximumWidth(243);
        quotes->horizontalHeader()->setDefaultSectionSize(80);
    }
    for (QTableWidget* each : {buytable, selltable, mBuyWidget, mSellWidget})
        styleTable(each);
    styleRefreshButtons(refreshButton(this, "buyPB"), refreshButton(this, "sellPB"));

    auto* listings = new QVBoxLayout;
    listings->setObjectName(QStringLiteral("verticalLayout_6"));
    // The table of buy listings stands under the title for selling, because whoever takes a buy
    // listing sells. The sell listings below are titled for buying for the same reason.
    listings->addLayout(titled("verticalLayout_5", "horizontalLayout",
                               {titleLabel(this, "label_5", QStringLiteral("一对一卖出摘牌"), kBlueStyle), m_buyPB},
                               buytable));
    listings->addLayout(titled("verticalLayout_4", "horizontalLayout_2",
                               {titleLabel(this, "label_6", QStringLiteral("一对一买入摘牌"), kRedStyle), m_sellPB},
                               selltable));
    auto* quotes = new QVBoxLayout;
    quotes->setObjectName(QStringLiteral("verticalLayout_3"));
    quotes->addLayout(titled("verticalLayout", "horizontalLayout_3",
                             {titleLabel(this, "label_3", QStringLiteral("三档买报价 "), kRedStyle)}, mBuyWidget));
    quotes->addLayout(titled("verticalLayout_2", "horizontalLayout_4",
                             {titleLabel(this, "label_4", QStringLiteral("三档卖报价"), kBlueStyle)}, mSellWidget));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setVerticalSpacing(0);
    grid->addLayout(listings, 0, 0);
    grid->addItem(new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 1);
    grid->addLayout(quotes, 0, 2);
}

void QPeltClient_TradeOrderSelectWidget::setMerpCode(const QString& code, int id, int count)
{
    // Set before the lookups and queries, as slot_Update and the take buttons work on the stored
    // code too. The count is kept as given and is not raised here when an order is sent, so the
    // caller has to pass a fresh one.
    merpCode = code;
    varietyId = id;
    dayOrderCount = count;
    // Starting a running timer restarts its interval, so the next refresh comes a full two seconds
    // after the change. A hidden widget is left alone; showEvent starts the timer later.
    if (isVisible())
        refreshTimer->start(kRefreshMs);
    // Rows of the previous commodity stay until the reply comes.
    if (!showCached(true))
        query(true);
    if (!showCached(false))
        query(false);
    updateQuotes(code);
}

void QPeltClient_TradeOrderSelectWidget::showEvent(QShowEvent* event)
{
    KelvoTrade_ListingWidget::showEvent(event);
    // Without a commodity there is nothing to ask for, so the timer stays off until setMerpCode
    // starts it.
    if (!merpCode.isEmpty())
        refreshTimer->start(kRefreshMs);
}

void QPeltClient_TradeOrderSelectWidget::hideEvent(QHideEvent* event)
{
    KelvoTrade_ListingWidget::hideEvent(event);
    // Ends the polling while nobody can see the tables; the rows stay and are refreshed after the
    // next show.
    refreshTimer->stop();
}

void QPeltClient_TradeOrderSelectWidget::slot_Update()
{
    // Goes past the cache on purpose of the refresh: both sides are asked for again even when a
    // reply is held.
    query(true);
    query(false);
}

void QPeltClient_TradeOrderSelectWidget::fillRows(const QSharedPointer<tOrderSelectInfoResponse>& reply, bool isBuy)
{
    // The reply must not be null, as it is read without a check. Empty entries in its list are
    // dropped, so a table can have fewer rows than the reply has entries.
    QTableWidget* table = isBuy ? buytable : selltable;
    QList<QSharedPointer<tOrderSelectInfo>> shown;
    // The buy side lists the last listing first; "wd" lists the system's own.
    const bool systemOnly = CompanyName == QLatin1String("wd");
    for (const QSharedPointer<tOrderSelectInfo>& listing : qAsConst(reply->list)) {
        if (!listing || (systemOnly && listing->listKind != 3))
            continue;
        // For a reply of A, B, C the buy table shows C, B, A and the sell table A, B, C. A row
        // number is therefore not an index into the reply.
        if (isBuy)
            shown.prepend(listing);
        else
            shown.append(listing);
    }
    // Called before the cells are filled: the loop below uses items and cell widgets without
    // checking them for null.
    ensureRows(table, shown.size());
    for (int r = 0; r < shown.size(); ++r) {
        tOrderSelectInfo& listing = *shown.at(r);
        // Done ahead of the texts, which copy mpname. The listing is the reply's own object and
        // not a copy, so a change made to it here stays in the reply.
        fillMerpName(listing);
        // The index is the column number. The empty string holds the place of the star column, so
        // that price and quantity stay at 5 and 6. The quantity is cut and not rounded: 12.9 shows
        // as 12.
        const QString texts[] = {listing.mmcode,
                                 listing.mpname,
                                 listing.SMName,
                                 listing.username,
                                 QString(),
                                 priceText(listing.mmcode, listing.price),
                                 withUnit(QString::number(std::trunc(listing.oddnumber), 'f', 0))};
        for (int column = 0; column < kTakeColumn; ++column) {
            if (column == kStarColumn)
                continue;
            QTableWidgetItem* item = table->item(r, column);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            setCellText(item, texts[column]);
        }
        auto* stars = qobject_cast<QLabel*>(table->cellWidget(r, kStarColumn));
        setSheet(stars, QStringLiteral("border:0px;"));
        // A level without stars shows none rather than the row's last ones.
        const QString image = starImage(listing.listKind);
        stars->setPixmap(image.isEmpty() ? QPixmap() : QPixmap(image));
        auto* take = qobject_cast<QPushButton*>(table->cellWidget(r, kTakeColumn));
        // Rows are reused at each refill, and every connect adds another call. Without the
        // disconnect, a button refilled five times would open the take window five times for one
        // click.
        disconnect(take, &QPushButton::clicked, this, &QPeltClient_TradeOrderSelectWidget::slot_BtnClicked);
        connect(take, &QPushButton::clicked, this, &QPeltClient_TradeOrderSelectWidget::slot_BtnClicked);
        setSheet(take, takeButtonStyle());
        // Everything a click needs is copied onto the button, so slot_BtnClicked acts on the
        // listing this row shows. The key spellings must match there, oaddnumber included: an
        // unknown key gives 0 or an empty text, not an error.
        take->setProperty("isBuy", isBuy);
        take->setProperty("row", r);
        take->setProperty("code", listing.mmcode);
        take->setProperty("price", takePrice(listing));
        take->setProperty("id", listing.id);
        take->setProperty("comname", listing.SMName);
        take->setProperty("oaddnumber", listing.oddnumber);
        take->setProperty("mid", listing.commodity);
        take->setProperty("username", listing.username);
    }
    widenToFit(table, kPriceColumn);
}

void QPeltClient_TradeOrderSelectWidget::ensureRows(QTableWidget* table, int n)
{
    // Surplus rows are removed from the end together with their widgets, and 0 empties the table.
    // Rows that stay keep their items and buttons, which avoids rebuilding them every two seconds.
    if (table->rowCount() >= n) {
        table->setRowCount(n);
        return;
    }
    const QString takeText = table == buytable ? QStringLiteral("卖摘牌") : QStringLiteral("买摘牌");
    // Only the missing rows are built: from 5 rows to 8 these are rows 5, 6 and 7. The table owns
    // the items and cell widgets it is given, so nothing has to be deleted here.
    for (int row = table->rowCount(); row < n; ++row) {
        table->insertRow(row);
        table->setRowHeight(row, kRowHeight);
        for (int column = 0; column < kTakeColumn; ++column) {
            if (column == kStarColumn)
                continue;
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            table->setItem(row, column, item);
        }
        auto* stars = new QLabel;
        stars->setStyleSheet(QStringLiteral("border:0px;"));
        table->setCellWidget(row, kStarColumn, stars);
        auto* take = new QPushButton(takeText);
        // A click on the button leaves the keyboard focus where it was.
        take->setFocusPolicy(Qt::NoFocus);
        take->setStyleSheet(takeButtonStyle());
        table->setCellWidget(row, kTakeColumn, take);
    }
}

void QPeltClient_TradeOrderSelectWidget::initQuoteTable(QTableWidget* table, const QStringList& labels)
{
    // Creates the item of every cell. writeQuoteRow relies on that, as it uses the items without a
    // null check.
    table->setRowCount(labels.size());
    for (int row = 0; row < labels.size(); ++row) {
        table->setRowHeight(row, kRowHeight);
        const QString cells[] = {labels.at(row), QStringLiteral("0.00"), withUnit(QStringLiteral("0"))};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setForeground(QColor(0, 0, 0, 255));
            item->setTextAlignment(Qt::AlignCenter);
            item->setToolTip(KelvoAnalystUi_SafeRichText::plainToolTip(cells[column]));
            table->setItem(row, column, item);
        }
    }
}

void QPeltClient_TradeOrderSelectWidget::updateQuotes()
{
    updateQuotes(merpCode);
}

void QPeltClient_TradeOrderSelectWidget::updateQuotes(const QString& code)
{
    const auto merp = merpMap.constFind(code);
    // The decimals come from the merchandise, so for an unknown code the tables keep what they
    // show.
    if (merp == merpMap.constEnd())
        return;
    const QSharedPointer<tPriceDataT> found = priceMap.value(code);
    // With no quote a default-made one is written, which replaces the numbers of the previous
    // commodity.
    const tPriceDataT quote = found ? *found : tPriceDataT();
    // Keeps the decimals within 0 to 8: -1 becomes 0 and 12 becomes 8.
    const int decimals = qBound(0, merp->mpprecision, 8);
    if (mBuyWidget->rowCount() == 3) {
        for (int row = 0; row < 3; ++row) {
            // levelsA starts with the best price, which belongs at the bottom: row 0 reads level 2
            // and is labelled 买3, row 2 reads level 0 and is labelled 买1. The sell side runs in
            // step with its rows.
            const tPriceDataT::Level& level = quote.levelsA[2 - row];
            writeQuoteRow(mBuyWidget, row, QStringLiteral("买%1").arg(3 - row), level.price, level.volume, decimals);
        }
    }
    if (mSellWidget->rowCount() == 3) {
        for (int row = 0; row < 3; ++row) {
            const tPriceDataT::Level& level = quote.levelsB[row];
            writeQuoteRow(mSellWidget, row, QStringLiteral("卖%1").arg(row + 1), level.price, level.volume, decimals);
        }
    }
}

void QPeltClient_TradeOrderSelectWidget::writeQuoteRow(QTableWidget* table, int row, const QString& label, double price,
                                                       int volume, int decimals)
{
    const QString cells[] = {label, priceText(price, decimals), withUnit(QString::number(volume))};
    for (int column = 0; column < 3; ++column) {
        QTableWidgetItem* item = table->item(row, column);
        item->setText(cells[column]);
        item->setToolTip(KelvoAnalystUi_SafeRichText::plainToolTip(cells[column]));
    }
}

void QPeltClient_TradeOrderSelectWidget::slot_BtnClicked()
{
    const QObject* button = sender();
    if (!button)
        return;
    // All values are copied before the window opens. The timer goes on firing inside the window's
    // event loop, and a refill may give this button another listing or remove its row.
    const bool isBuy = button->property("isBuy").toBool();
    const int row = button->property("row").toInt();
    const QString code = button->property("code").toString();
    const double price = button->property("price").toDouble();
    const int id = button->property("id").toInt();
    const QString comname = button->property("comname").toString();
    const double open = button->property("oaddnumber").toDouble();
    const int mid = button->property("mid").toInt();
    const QString username = button->property("username").toString();

    // The reply is needed only for its size in the check below; the listing itself comes from the
    // button. If none is held for the commodity, the click ends with a log line.
    const QSharedPointer<tOrderSelectInfoResponse> reply = cachedReply(merpCode, isBuy);
    if (!reply) {
        writeTradeLog(QStringLiteral("QPeltClient_TradeOrderSelectWidget slot_BtnClicked 1"));
        return;
    }
    // Rebuilt from the button with just the three fields set here, so takeable judges the listing
    // that was on screen.
    tOrderSelectInfo shown;
    shown.mmcode = code;
    shown.price = price;
    shown.oddnumber = open;
    // A row past the reply, or a listing no take can be made of.
    if (row < 0 || row >= reply->list.size() || !takeable(shown, merpCode)) {
        writeTradeLog(QStringLiteral("QPeltClient_TradeOrderSelectWidget slot_BtnClicked 2"));
        return;
    }
    // A missing variety is only logged; the take window still opens and gets the id as it is.
    if (mid < 1)
        writeTradeLog(QStringLiteral("QPeltClient_TradeOrderSelectWidget SMID 没有找到"));
    // Applies to this company alone and uses the count last given to setMerpCode.
    if (dayOrderCount > kDayOrderLimit && CompanyName == QLatin1String("vq")) {
        QKelvoTrade::showTradeMessage(QStringLiteral("你今天该品种的下单次数已满!"));
        return;
    }
    // Lives on the stack without a parent, and exec blocks until it is closed, so the window is
    // gone when this slot returns.
    QPeltClient_OrderPutup putup(nullptr);
    openOver(&putup, this);
    putup.setListing(wholeQuantity(open), code, price, isBuy, id, mid, comname, username);
    // At the send: its answer may come before the take window's loop ends.
    connect(&putup, &QPeltClient_OrderPutup::takeSent, this, &KelvoTrade_ListingWidget::takeSent);
    putup.exec();
}

void QPeltClient_TradeOrderSelectWidget::slot_getItemAndLook(QTableWidgetItem* item)
{
    openPage(selltable, item);
}

void QPeltClient_TradeOrderSelectWidget::slot_getBuyItemAndLook(QTableWidgetItem* item)
{
    openPage(buytable, item);
}

void QPeltClient_TradeOrderSelectWidget::openPage(QTableWidget* table, QTableWidgetItem* item)
{
    // Clicks in columns other than lister and variety end without opening anything.
    if (!item || item->row() < 0)
        return;
    const int row = item->row();
    QUrl page;
    if (item->column() == kListerColumn) {
        page = QUrl(MerpPropertyUserpUrl + QStringLiteral("logname=") + tradeQueryValue(item->text()));
    } else if (item->column() == kVarietyColumn) {
        // The cell shows only the variety's name, so its id is taken from the property that
        // fillRows put on the row's take button; a mid of 12 gives productId=12.
        const QWidget* take = table->cellWidget(row, kTakeColumn);
        if (!take)
            return;
        page = QUrl(MerpPropertyMerpUrl + QStringLiteral("productId=%1").arg(take->property("mid").toInt()));
    } else {
        return;
    }
    // Only web pages leave the program.
    openTradeWebPage(page);
}

QString QPeltClient_TradeOrderSelectWidget::withUnit(const QString& text) const
{
    return text + unitText;
}
