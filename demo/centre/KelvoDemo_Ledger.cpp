#include "KelvoDemo_Ledger.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QtMath>

namespace {

// A share of the deal value for modes 100 and 1000; mode 0 is per lot and
// any other mode costs nothing, as the client reckons.
double charge(const QJsonObject& merp, int mode, double rate, double number, double price)
{
    const double xchange = merp.value(QStringLiteral("mpxchange")).toDouble();
    const double amount = merp.value(QStringLiteral("mpamount")).toDouble();
    if (mode == 0)
        return xchange * rate * number;
    if (mode == 100)
        return xchange * rate * price * number * amount / 100.0;
    if (mode == 1000)
        return xchange * rate * price * number * amount / 1000.0;
    return 0;
}

double margin(const QJsonObject& merp, double number, double price)
{
    return charge(merp, merp.value(QStringLiteral("ucglmcale")).toInt(),
                  merp.value(QStringLiteral("ucglmargin")).toDouble(), number, price);
}

// The fee of an order, charged per lot in mode 0.
double fee(const QJsonObject& merp, bool isBuy, double number, double price)
{
    const int mode = merp.value(isBuy ? QStringLiteral("ucgldccalebuy") : QStringLiteral("ucgldccalesell")).toInt();
    const double rate
        = merp.value(isBuy ? QStringLiteral("ucgldealcostbuy") : QStringLiteral("ucgldealcostsell")).toDouble();
    if (mode == 0)
        return number * rate;
    return charge(merp, mode, rate, number, price);
}

double roundToCent(double price)
{
    return qRound64(price * 100.0) / 100.0;
}

QString timeText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

KelvoDemo_Ledger::KelvoDemo_Ledger(const QJsonArray& merchandise)
{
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

double KelvoDemo_Ledger::price(const QString& code) const
{
    QMutexLocker lock(&m_mutex);
    return m_prices.value(code);
}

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
        if (loss != 0 && now > 0 && (p.isBuy ? loss > now : loss < now))
            return 71;
        p.loss = loss;
        p.profit = profit;
        return 0;
    }
    return 3;
}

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
        if (p.id != positionId || p.code != code || p.isBuy != isBuy)
            continue;
        const double held = address == 0 ? double(p.number) : p.bjnumber;
        if (number <= 0 || number > held)
            return 3;
        const double amount = m_merchandise.value(code).value(QStringLiteral("mpamount")).toDouble();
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
        if (o.adverse != 0 || merp == m_merchandise.constEnd())
            continue;
        total += margin(*merp, o.number, o.price) + fee(*merp, o.isBuy, o.number, o.price);
    }
    return total;
}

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
    // An opening purchase below the price, and a purchase that closes part
    // of the AL sale.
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
    order(2001, "PT", 3600, 0.98, 2, 0);
    order(2002, "AL", 1800, 0.99, 1, 1);
    return account;
}
