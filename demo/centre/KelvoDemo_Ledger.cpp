/*
 * Settles the orders, closes and deliveries of simulated trading accounts by the margin and fee
 * rules in the merchandise objects. An order enters through openOrder and becomes a position at
 * once through fill, or waits in its account until walk brings a crossing quote. Frozen margins
 * are not stored but worked out from positions and orders on demand. There are two price stores:
 * setPrice feeds the one read for stop-losses and deliveries, walk the one read for fills,
 * listings and floating profit. Methods that touch accounts or prices lock m_mutex; the private
 * helpers expect it held.
 */
#include "KelvoDemo_Ledger.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

// A share of the deal value for modes 100 and 1000; mode 0 is per lot and
// any other mode costs nothing, as the client reckons.
double charge(const QJsonObject& merp, int mode, double rate, double number, double price)
{
    const double xchange = merp.value(QStringLiteral("mpxchange")).toDouble();
    const double amount = merp.value(QStringLiteral("mpamount")).toDouble();
    if (mode == 0)
        return xchange * rate * number;
    // With mpxchange 1, rate 8, price 5000, 2 lots and mpamount 15, mode 100 gives 8 * 5000 * 2 *
    // 15 / 100 = 12000; mode 1000 reads the same rate per thousand and gives 1200.
    if (mode == 100)
        return xchange * rate * price * number * amount / 100.0;
    if (mode == 1000)
        return xchange * rate * price * number * amount / 1000.0;
    return 0;
}

// The price is whatever the caller passes: positions use their opening price and orders their own
// price, so a frozen margin does not move with the market.
double margin(const QJsonObject& merp, double number, double price)
{
    return charge(merp, merp.value(QStringLiteral("ucglmcale")).toInt(),
                  merp.value(QStringLiteral("ucglmargin")).toDouble(), number, price);
}

// The fee of an order, charged per lot in mode 0.
double fee(const QJsonObject& merp, bool isBuy, double number, double price)
{
    // The buy and sell sides each have their own mode and rate, so callers must pass the side of
    // the trade being made, which for a close is the opposite of the position's side.
    const int mode = merp.value(isBuy ? QStringLiteral("ucgldccalebuy") : QStringLiteral("ucgldccalesell")).toInt();
    const double rate
        = merp.value(isBuy ? QStringLiteral("ucgldealcostbuy") : QStringLiteral("ucgldealcostsell")).toDouble();
    // Mode 0 is handled here because charge would multiply by mpxchange as well. A rate of 5 on 2
    // lots costs 10 whatever mpxchange holds.
    if (mode == 0)
        return number * rate;
    return charge(merp, mode, rate, number, price);
}

// Rounds to two decimals, halves away from zero, through a 64-bit integer so that large prices
// don't overflow. Listing prices rely on it when keepListings compares them for equality within
// half a cent.
double roundToCent(double price)
{
    return qRound64(price * 100.0) / 100.0;
}

// Formatting in UTC keeps the host's time zone out: the seconds are taken as the centre's wall
// clock, which is also how demoAccount's day arithmetic treats them.
QString timeText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

KelvoDemo_Ledger::KelvoDemo_Ledger(const QJsonArray& merchandise)
{
    // Entries are keyed by mpcode, and insert replaces, so the later of two entries with the same
    // code wins.
    for (const QJsonValue& value : merchandise) {
        const QJsonObject merp = value.toObject();
        m_merchandise.insert(merp.value(QStringLiteral("mpcode")).toString(), merp);
    }
}

void KelvoDemo_Ledger::setAccount(qint32 uid, const Account& account)
{
    QMutexLocker lock(&m_mutex);
    m_accounts.insert(uid, account);
}

bool KelvoDemo_Ledger::contains(qint32 uid) const
{
    QMutexLocker lock(&m_mutex);
    return m_accounts.contains(uid);
}

// The balance is reported whole, with the frozen sums beside it rather than taken off. Both sums
// are computed under the same lock as the two lists, so the figures in one answer belong to one
// state of the account.
QJsonObject KelvoDemo_Ledger::userInfo(qint32 uid) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_accounts.constFind(uid);
    if (found == m_accounts.constEnd())
        return QJsonObject();
    const Account& account = *found;
    QJsonArray positions;
    for (const Position& p : account.positions) {
        positions.append(QJsonObject{{"id", p.id},
                                     {"Isbuy", p.isBuy},
                                     {"mmcode", p.code},
                                     {"time", p.time},
                                     {"price", p.price},
                                     {"number", p.number},
                                     {"loss", p.loss},
                                     {"bjnumber", p.bjnumber},
                                     {"firstprice", p.firstprice},
                                     {"commodity", p.commodity}});
    }
    QJsonArray orders;
    for (const Order& o : account.orders) {
        orders.append(QJsonObject{{"id", o.id},
                                  {"price", o.price},
                                  {"ip", QStringLiteral("127.0.0.1")},
                                  {"user", uid},
                                  {"mmcode", o.code},
                                  {"time", o.time},
                                  {"isbuy", o.isBuy ? 1 : 0},
                                  {"number", o.number},
                                  {"oddnumber", o.oddnumber},
                                  {"adverse", o.adverse},
                                  {"matchid", 0},
                                  {"modetype", 0},
                                  {"udtype", 0},
                                  {"commodity", o.commodity}});
    }
    return QJsonObject{{"user", uid},
                       {"price", account.balance},
                       {"status", 1},
                       {"outfreezing", 0},
                       {"orderfreezing", orderMargin(account)},
                       {"positionsfreezing", positionMargin(account)},
                       {"positionlist", positions},
                       {"orderlist", orders}};
}

void KelvoDemo_Ledger::setPrice(const QString& code, double price)
{
    QMutexLocker lock(&m_mutex);
    m_prices.insert(code, price);
}

// A code that has had no setPrice yields 0, which changeStopLoss takes to mean that no price is
// known.
double KelvoDemo_Ledger::price(const QString& code) const
{
    QMutexLocker lock(&m_mutex);
    return m_prices.value(code);
}

// Searches the orders of all accounts, not just those of uid, so that it can tell an order of
// another account (12) from an id that is nowhere (13). A cancelled order gives 1. Nothing is paid
// back, because the order's margin and fee were only ever counted by orderMargin and vanish with
// it.
int KelvoDemo_Ledger::cancelOrder(qint32 uid, quint32 orderId)
{
    QMutexLocker lock(&m_mutex);
    for (auto account = m_accounts.begin(); account != m_accounts.end(); ++account) {
        QList<Order>& orders = account->orders;
        for (int i = 0; i < orders.size(); ++i) {
            if (quint32(orders.at(i).id) != orderId)
                continue;
            if (account.key() != uid)
                return 12;
            orders.removeAt(i);
            return 1;
        }
    }
    return 13;
}

// Returns 0 when set, 3 for an unknown account or position, and 71 for a stop on the wrong side of
// the last price.
int KelvoDemo_Ledger::changeStopLoss(qint32 uid, qint32 positionId, double loss, double profit)
{
    QMutexLocker lock(&m_mutex);
    const auto account = m_accounts.find(uid);
    if (account == m_accounts.end())
        return 3;
    for (Position& p : account->positions) {
        if (p.id != positionId)
            continue;
        const double now = m_prices.value(p.code);
        // A buy's stop may not lie above the current price, nor a sell's below it. At a price of
        // 100, a buy accepts 95 and refuses 105, and a sell the reverse; exactly 100 passes for
        // both. A loss of 0 means no stop and skips the test, as does a price not yet known.
        if (loss != 0 && now > 0 && (p.isBuy ? loss > now : loss < now))
            return 71;
        p.loss = loss;
        p.profit = profit;
        return 0;
    }
    return 3;
}

// Takes number lots out of a position and their full value out of the balance, without a fee.
// Address 0 draws on the ordinary quantity and 2 on the value-insured one. Returns 0 when done, 4
// when the balance is too small, and 3 for everything else that doesn't fit; nothing is changed
// until every test has passed.
int KelvoDemo_Ledger::deliver(qint32 uid, qint32 positionId, const QString& code, bool isBuy, int address,
                              qint32 number)
{
    QMutexLocker lock(&m_mutex);
    const auto account = m_accounts.find(uid);
    if (account == m_accounts.end() || (address != 0 && address != 2))
        return 3;
    QList<Position>& positions = account->positions;
    for (int i = 0; i < positions.size(); ++i) {
        Position& p = positions[i];
        // The id alone is not enough: a request whose code or side disagrees with the position is
        // treated as if the position were not there.
        if (p.id != positionId || p.code != code || p.isBuy != isBuy)
            continue;
        const double held = address == 0 ? double(p.number) : p.bjnumber;
        if (number <= 0 || number > held)
            return 3;
        const double amount = m_merchandise.value(code).value(QStringLiteral("mpamount")).toDouble();
        // For example, 2 lots at mpamount 15 and a price of 5000 are worth 150000. This is
        // compared with the balance itself, not with the available funds openOrder works out.
        const double value = number * amount * m_prices.value(code);
        if (value > account->balance)
            return 4;
        account->balance -= value;
        if (address == 0)
            p.number -= number;
        else
            p.bjnumber -= number;
        if (p.number == 0 && p.bjnumber == 0)
            positions.removeAt(i);
        return 0;
    }
    return 3;
}

KelvoDemo_Ledger::OrderResult KelvoDemo_Ledger::closePosition(
    qint32 uid, qint32 posid, double quantity, int address,
    const std::function<double(const QString& code, bool bid)>& priceOf)
{
    const bool valueInsured = address == 2;
    // Written as a negation so that NaN, which fails every comparison, is refused too. Whole
    // numbers are required for ordinary lots because they are later cast to qint32; value-insured
    // quantities may be fractional.
    if (!(quantity > 0) || (!valueInsured && quantity != std::floor(quantity)))
        return BadQuantity;
    QMutexLocker lock(&m_mutex);
    const auto account = m_accounts.find(uid);
    if (account == m_accounts.end())
        return NotEnoughHeld;
    QList<Position>& positions = account->positions;
    for (int i = 0; i < positions.size(); ++i) {
        Position& p = positions[i];
        if (p.id != posid)
            continue;
        const double held = valueInsured ? p.bjnumber : double(p.number);
        if (quantity > held)
            return NotEnoughHeld;
        const QJsonObject merp = m_merchandise.value(p.code);
        // priceOf runs while m_mutex is held. The mutex is not recursive, so a callback that calls
        // a locking method of this ledger would deadlock.
        const double price = priceOf(p.code, p.isBuy);
        const double amount = merp.value(QStringLiteral("mpamount")).toDouble();
        // A buy opened at 100 and closed at 103, 2 lots with mpamount 15, gains 3 * 2 * 15 = 90; a
        // sell with the same prices loses 90.
        const double gain = (p.isBuy ? price - p.price : p.price - price) * quantity * amount;
        // Closing a buy is a sale and the other way round, hence the fee of the opposite side. The
        // balance may go below zero here, as a close is not tested against funds.
        account->balance += gain - fee(merp, !p.isBuy, quantity, price);
        if (valueInsured)
            p.bjnumber -= quantity;
        else
            p.number -= qint32(quantity);
        // Both quantities must be used up before the position goes, since one position can hold
        // ordinary and value-insured lots at once. p refers into the list, so it must not be used
        // after the removal.
        if (p.number == 0 && p.bjnumber <= 0)
            positions.removeAt(i);
        return Placed;
    }
    return NotEnoughHeld;
}

// Counts only the ordinary number; value-insured lots add nothing. Positions whose code has no
// merchandise entry are skipped.
double KelvoDemo_Ledger::positionMargin(const Account& account) const
{
    double total = 0;
    for (const Position& p : account.positions) {
        const auto merp = m_merchandise.constFind(p.code);
        if (merp != m_merchandise.constEnd())
            total += margin(*merp, p.number, p.price);
    }
    return total;
}

double KelvoDemo_Ledger::orderMargin(const Account& account) const
{
    double total = 0;
    for (const Order& o : account.orders) {
        const auto merp = m_merchandise.constFind(o.code);
        // Closing orders freeze nothing, since the position they would close already carries its
        // margin.
        if (o.adverse != 0 || merp == m_merchandise.constEnd())
            continue;
        // The fee is reserved with the margin, so that walk can fill the order later without
        // testing the funds again.
        total += margin(*merp, o.number, o.price) + fee(*merp, o.isBuy, o.number, o.price);
    }
    return total;
}

// Values ordinary lots at the middle of the last bid and ask from walk. A code that walk has not
// yet quoted has no book, and its positions count as neither profit nor loss.
double KelvoDemo_Ledger::floatingProfit(const Account& account) const
{
    double total = 0;
    for (const Position& p : account.positions) {
        const auto merp = m_merchandise.constFind(p.code);
        const auto book = m_books.constFind(p.code);
        if (merp == m_merchandise.constEnd() || book == m_books.constEnd())
            continue;
        const double mark = (book->bid + book->ask) / 2.0;
        const double gain = p.isBuy ? mark - p.price : p.price - mark;
        total += gain * p.number * merp->value(QStringLiteral("mpamount")).toDouble();
    }
    return total;
}

// Only the fee leaves the balance; the margin shows up through positionMargin as soon as the
// position is in the list. Each fill makes a new position and never merges with one of the same
// code, and bjnumber stays 0, so the lots are ordinary. Ids start above those demoAccount hands
// out.
void KelvoDemo_Ledger::fill(Account& account, const QJsonObject& merp, bool isBuy, qint32 number, double price,
                            qint32 commodity, qint64 nowSecs)
{
    account.balance -= fee(merp, isBuy, number, price);
    Position p;
    p.id = m_nextPositionId++;
    p.isBuy = isBuy;
    p.code = merp.value(QStringLiteral("mpcode")).toString();
    p.time = timeText(nowSecs);
    p.price = price;
    p.firstprice = price;
    p.number = number;
    p.commodity = commodity;
    account.positions.append(p);
}

KelvoDemo_Ledger::OrderResult KelvoDemo_Ledger::openOrder(qint32 uid, const QJsonObject& para, qint64 nowSecs)
{
    QMutexLocker lock(&m_mutex);
    const auto account = m_accounts.find(uid);
    if (account == m_accounts.end())
        return WrongUser;
    const QString code = para.value(QStringLiteral("mmcode")).toString();
    const auto merp = m_merchandise.constFind(code);
    if (merp == m_merchandise.constEnd())
        return UnknownCode;
    const double quantity = para.value(QStringLiteral("number")).toDouble();
    // A missing number reads as 0 and is refused here. The upper bound of a million also
    // guarantees that the cast to qint32 below cannot overflow.
    if (!std::isfinite(quantity) || quantity < 1 || quantity != std::floor(quantity) || quantity > 1e6)
        return BadQuantity;
    const qint32 number = qint32(quantity);
    double price = para.value(QStringLiteral("price")).toDouble();
    // This applies to a take as well, although its price is replaced by the listing's further
    // down: a take sent without a positive price is refused.
    if (!std::isfinite(price) || price <= 0)
        return BadPrice;
    const bool isBuy = para.value(QStringLiteral("Isbuy")).toInt() == 1;
    const qint32 commodity = para.value(QStringLiteral("commodity")).toInt();
    // Creates an empty book when walk has not quoted the code yet. Its bid and ask of 0 fail the
    // tests below, so an ordinary order then waits instead of filling at price 0.
    Book& book = m_books[code];

    // A take fills at once at its listing's price.
    Listing* listing = nullptr;
    if (para.value(QStringLiteral("modetype")).toInt() == 2) {
        // A buyer takes from the sell listings and a seller from the buy listings; an id that
        // exists only on the order's own side counts as gone.
        QList<Listing>& side = isBuy ? book.sells : book.buys;
        const qint32 matchid = para.value(QStringLiteral("matchid")).toInt();
        for (Listing& candidate : side) {
            if (candidate.id == matchid)
                listing = &candidate;
        }
        if (!listing)
            return ListingGone;
        if (number > listing->oddnumber)
            return ShortListing;
        price = listing->price;
    }
    // With an offer of 100.01, a buy at 100.50 fills at once and pays 100.01, while a buy at 99.50
    // waits at its own price.
    const bool atOnce = listing || (isBuy ? book.ask > 0 && price >= book.ask : book.bid > 0 && price <= book.bid);
    if (atOnce && !listing)
        price = isBuy ? book.ask : book.bid;

    // Must come after the price is settled, so that the margin and fee tested are those of the
    // real fill. Waiting orders are already deducted, which stops several orders from using the
    // same funds twice.
    const double available
        = account->balance - positionMargin(*account) - orderMargin(*account) + floatingProfit(*account);
    if (margin(*merp, number, price) + fee(*merp, isBuy, number, price) > available)
        return NoFunds;

    if (atOnce) {
        fill(*account, *merp, isBuy, number, price, commodity, nowSecs);
        if (listing) {
            // listing points into the side's list, so its lots are taken off before the erase,
            // which moves the elements. Used-up listings are replaced by keepListings at the next
            // walk.
            listing->oddnumber -= number;
            QList<Listing>& side = isBuy ? book.sells : book.buys;
            side.erase(std::remove_if(side.begin(), side.end(), [](const Listing& l) { return l.oddnumber <= 0; }),
                       side.end());
        }
        return Placed;
    }
    Order o;
    o.id = m_nextOrderId++;
    o.isBuy = isBuy;
    o.code = code;
    o.time = timeText(nowSecs);
    o.price = price;
    o.number = number;
    o.oddnumber = number;
    o.adverse = 0;
    o.commodity = commodity;
    account->orders.append(o);
    return Placed;
}

// The book is updated and its listings refreshed before the orders are looked at. An unknown code
// or a price that is not positive changes nothing and returns an empty list.
QList<qint32> KelvoDemo_Ledger::walk(const QString& code, double bid, double ask, qint64 nowSecs)
{
    QMutexLocker lock(&m_mutex);
    QList<qint32> changed;
    const auto merp = m_merchandise.constFind(code);
    if (merp == m_merchandise.constEnd() || bid <= 0 || ask <= 0)
        return changed;
    Book& book = m_books[code];
    book.bid = bid;
    book.ask = ask;
    keepListings(book);
    for (auto account = m_accounts.begin(); account != m_accounts.end(); ++account) {
        QList<Order>& orders = account->orders;
        for (int i = 0; i < orders.size();) {
            // A copy, because the removal below would leave a reference dangling while fill still
            // needs the order's values.
            const Order o = orders.at(i);
            // Closing orders are passed over and stay in the list until they are cancelled. A buy
            // waiting at 99.50 fills when the offer falls to 99.40, and still pays 99.50.
            const bool crossed = o.code == code && o.adverse == 0 && (o.isBuy ? ask <= o.price : bid >= o.price);
            if (!crossed) {
                ++i;
                continue;
            }
            // The index stays where it is after a removal, as the next order has moved into this
            // place; advancing would skip it.
            orders.removeAt(i);
            fill(*account, *merp, o.isBuy, o.oddnumber, o.price, o.commodity, nowSecs);
            if (!changed.contains(account.key()))
                changed.append(account.key());
        }
    }
    return changed;
}

// At a bid of 5819.99 and an offer of 5820.01 the step is 0.2% of 5820, that is 11.64, so an empty
// buy side gets 5808.35, 5796.71 and 5785.07. Listings that survive keep their id, price and
// remaining lots, so a client can still take one it saw a few quotes ago.
void KelvoDemo_Ledger::keepListings(Book& book)
{
    constexpr int kPerSide = 3;
    const double mid = (book.bid + book.ask) / 2.0;
    // Listings sit a few tenths of a percent off the quote, so an order at a
    // quote a few seconds old is not refused for a listing that just appeared.
    const double step = qMax(0.01, roundToCent(mid * 0.002));
    // Listings the price left far behind are withdrawn, and so are those the
    // quote crossed: the market has taken them.
    const auto far = [mid](const Listing& l) { return qAbs(l.price - mid) > mid * 0.02; };
    const auto buyGone = [&book, far](const Listing& l) { return far(l) || l.price >= book.ask; };
    const auto sellGone = [&book, far](const Listing& l) { return far(l) || l.price <= book.bid; };
    book.buys.erase(std::remove_if(book.buys.begin(), book.buys.end(), buyGone), book.buys.end());
    book.sells.erase(std::remove_if(book.sells.begin(), book.sells.end(), sellGone), book.sells.end());
    const auto topUp = [this, step](QList<Listing>& side, double from, double direction) {
        // Up to six levels are tried for three places, because a surviving listing may already sit
        // on a level. If too many are taken or not above 0, the side stays short until a later
        // walk.
        for (int level = 1; side.size() < kPerSide && level <= 2 * kPerSide; ++level) {
            const double price = roundToCent(from + direction * step * level);
            const bool taken = std::any_of(side.cbegin(), side.cend(),
                                           [price](const Listing& l) { return qAbs(l.price - price) < 0.005; });
            if (taken || price <= 0)
                continue;
            Listing listing;
            listing.id = m_nextListingId++;
            listing.price = price;
            listing.number = 10;
            listing.oddnumber = 10;
            side.append(listing);
        }
    };
    topUp(book.buys, book.bid, -1.0);
    topUp(book.sells, book.ask, 1.0);
}

QJsonObject KelvoDemo_Ledger::listings(const QString& code, bool buySide) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonObject merp = m_merchandise.value(code);
    QJsonArray list;
    // value returns an empty book for a code that walk has not seen, which gives an empty list
    // and, unlike operator[], adds nothing to m_books.
    const Book book = m_books.value(code);
    for (const Listing& l : buySide ? book.buys : book.sells) {
        list.append(QJsonObject{{"id", l.id},
                                {"ip", QStringLiteral("SystemAuto")},
                                {"mmcode", code},
                                {"number", l.number},
                                {"oddnumber", l.oddnumber},
                                {"price", l.price},
                                {"commodity", merp.value(QStringLiteral("mpid")).toInt()},
                                {"username", QStringLiteral("SystemAuto")}});
    }
    return QJsonObject{{"orderlist", list}};
}

// Only builds the account; it is not in the ledger until it is passed to setAccount. Position ids
// 1001 to 1006 and order ids 2001 and 2002 lie below the ledger's own counters, so later fills and
// orders don't collide with them.
KelvoDemo_Ledger::Account KelvoDemo_Ledger::demoAccount(qint64 nowSecs,
                                                         const std::function<double(const QString&)>& priceOf,
                                                         const std::function<qint32(const QString&)>& commodityOf)
{
    struct Seed
    {
        const char* code;
        bool isBuy;
        qint32 number;
        double bjnumber;
        int daysAgo;
        // Opening price as a share of the current one.
        double priceShare;
        // Stop-loss as a share of the current price; 0 for none.
        double lossShare;
    };
    // Twelve days held: T+5 passes; three days: it fails; forty days: the
    // delivery count (30 days) has reached 0.
    const Seed seeds[] = {
        {"AG", true, 3, 0, 12, 0.990, 0.95},
        {"AU", false, 0, 2, 3, 1.004, 0},
        {"CU", true, 2, 1, 40, 0.985, 0},
        {"AL", false, 5, 0, 6, 1.010, 0},
        {"SR", true, 0, 4, 20, 0.995, 0},
        {"CF", false, 1, 0, 1, 1.002, 0},
    };
    Account account;
    account.balance = 1000000.0;
    qint32 id = 1001;
    for (const Seed& seed : seeds) {
        const QString code = QString::fromLatin1(seed.code);
        // All seed prices hang on this one value: at 5820, the AG purchase opens at 5761.80 and
        // gets its stop-loss at 5529.00.
        const double now = priceOf(code);
        Position p;
        p.id = id++;
        p.isBuy = seed.isBuy;
        p.code = code;
        // Opened in the morning of that day.
        p.time = timeText((nowSecs / 86400 - seed.daysAgo) * 86400 + 10 * 3600 + 15 * 60 + p.id % 60);
        p.price = roundToCent(now * seed.priceShare);
        p.firstprice = p.price;
        p.number = seed.number;
        p.bjnumber = seed.bjnumber;
        p.loss = seed.lossShare > 0 ? roundToCent(now * seed.lossShare) : 0;
        p.commodity = commodityOf(code);
        account.positions.append(p);
    }
    // An opening purchase far below the price, and a purchase that closes
    // part of the AL sale, both out of the walk's reach.
    const auto order = [&](qint32 id, const char* code, qint64 ageSecs, double priceShare, qint32 number,
                           qint32 adverse) {
        Order o;
        o.id = id;
        o.isBuy = true;
        o.code = QString::fromLatin1(code);
        o.time = timeText(nowSecs - ageSecs);
        o.price = roundToCent(priceOf(o.code) * priceShare);
        o.number = number;
        o.oddnumber = number;
        o.adverse = adverse;
        o.commodity = commodityOf(o.code);
        account.orders.append(o);
    };
    order(2001, "PT", 3600, 0.85, 2, 0);
    // The last argument marks this as a closing order, so it freezes no margin and walk leaves it
    // alone, whereas the PT order above does freeze margin and fee.
    order(2002, "AL", 1800, 0.85, 1, 1);
    return account;
}
