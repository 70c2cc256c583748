#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>

// The demonstration centre's trade ledger: per trade account its funds,
// positions and pending orders, in memory only (never stored). The trade
// server's threads answer from it, so every access holds one mutex.
// Frozen sums follow the client's own margin rules over the centre's
// merchandise, so the server's figures and the funds panel agree.
class KelvoDemo_Ledger
{
public:
    struct Position
    {
        qint32 id = 0;
        bool isBuy = true;
        QString code;
        QString time; // "yyyy-MM-dd hh:mm:ss" of the centre's clock
        double price = 0;
        qint32 number = 0;   // ordinary quantity
        double bjnumber = 0; // value-insured quantity
        double loss = 0;     // stop-loss price, 0 for none
        double firstprice = 0;
        qint32 commodity = 0; // the merchandise detail's SMid
    };
    struct Order
    {
        qint32 id = 0;
        bool isBuy = true;
        QString code;
        QString time;
        double price = 0;
        qint32 number = 0;
        qint32 oddnumber = 0;
        // 0 opens a position, 1 closes one.
        qint32 adverse = 0;
        qint32 commodity = 0;
    };
    struct Account
    {
        double balance = 0;
        QList<Position> positions;
        QList<Order> orders;
    };

    // merchandise: the login reply's "merlist" objects, whose margin and
    // fee rules the frozen sums use.
    explicit KelvoDemo_Ledger(const QJsonArray& merchandise);

    // Opens (or replaces) the account of uid.
    void setAccount(qint32 uid, const Account& account);
    bool contains(qint32 uid) const;
    // The load_userinfo answer of uid: funds, frozen sums, positions and
    // pending orders; an empty object for an unknown account.
    QJsonObject userInfo(qint32 uid) const;

    // The add_order results of an order: an opening, a take or a close.
    enum OrderResult {
        Placed = 1,
        WrongUser = 2,
        NoFunds = 3,
        ShortListing = 4,
        // A close of more than the position holds.
        NotEnoughHeld = 4,
        BadPrice = 20,
        UnknownCode = 21,
        BadQuantity = 27,
        ListingGone = 56,
    };
    // Places the opening order of add_order's para for uid (nowSecs the
    // centre's clock): a buy at or above the offer (a sell at or below the
    // bid) fills at once at that price, others wait for the walk. A take
    // (modetype 2) fills at the price of the listing matchid of the other
    // side. Every fill pays the fee of its side; an order beyond the
    // available funds (the balance less margins and pending orders' margins
    // and fees, plus the floating profit at the last prices) is refused. A
    // refused order leaves the ledger unchanged.
    OrderResult openOrder(qint32 uid, const QJsonObject& para, qint64 nowSecs);
    // Moves code's prices: fills the waiting opening orders the offer (for a
    // buy) or the bid (for a sell) crosses, at their own prices, and keeps
    // three "SystemAuto" listings a side near them. Returns the accounts
    // that changed.
    QList<qint32> walk(const QString& code, double bid, double ask, qint64 nowSecs);
    // The Para of a listing query: the buy or the sell listings of code.
    QJsonObject listings(const QString& code, bool buySide) const;
    // Closes quantity of the position posid of uid: its ordinary number
    // with address 0 or 1, its value-insured bjnumber with address 2, at
    // priceOf(code, bid), the bid for a buy position and the offer for a
    // sell. The profit or loss less the closing order's fee goes into the
    // balance; a position left with nothing goes. A quantity not above 0,
    // or not whole outside address 2, is refused; so is more than held (an
    // unknown position holds nothing). Placed when done.
    OrderResult closePosition(qint32 uid, qint32 posid, double quantity, int address,
                              const std::function<double(const QString& code, bool bid)>& priceOf);

    // The seeded account of the demonstration user: positions in six
    // commodities of every market, bought and sold, ordinary, value-insured
    // and both, opened 1 to 40 days before nowSecs (centre's clock, seconds)
    // near priceOf(code), one with a stop-loss; an opening and a closing
    // pending order.
    static Account demoAccount(qint64 nowSecs, const std::function<double(const QString&)>& priceOf,
                               const std::function<qint32(const QString&)>& commodityOf);

private:
    struct Listing
    {
        qint32 id = 0;
        double price = 0;
        qint32 number = 0;
        qint32 oddnumber = 0;
    };
    struct Book
    {
        double bid = 0;
        double ask = 0;
        QList<Listing> buys;  // others' offers to buy: a sale takes them
        QList<Listing> sells; // offers to sell: a purchase takes them
    };

    double positionMargin(const Account& account) const;
    double orderMargin(const Account& account) const;
    double floatingProfit(const Account& account) const;
    // A new position of account bought or sold at price, its fee paid.
    void fill(Account& account, const QJsonObject& merp, bool isBuy, qint32 number, double price, qint32 commodity,
              qint64 nowSecs);
    void keepListings(Book& book);

    QHash<QString, QJsonObject> m_merchandise;
    mutable QMutex m_mutex;
    QHash<qint32, Account> m_accounts;
    QHash<QString, Book> m_books;
    qint32 m_nextOrderId = 3001;
    qint32 m_nextPositionId = 4001;
    qint32 m_nextListingId = 5001;
};
