/*
 * Checks the ledger's numeric answers to cancelOrder(), changeStopLoss() and deliver() against
 * tables of rows. Each row builds its own ledger with two accounts through ledger(), makes one
 * request as the user, and then reads the records back through userInfo(). The second account is
 * there to show that a request cannot reach another account's orders or positions. No walk takes
 * place, so the price stays at 100 and the orders keep waiting.
 */
#include "KelvoDemo_Ledger.h"

#include <QtTest>

// The demonstration centre's ledger answering cancels, stop-loss changes and
// deliveries, each answer checked with the account's load_userinfo after it.
class tst_DemoLedgerAnswers : public QObject
{
    Q_OBJECT

private slots:
    void cancel_data();
    void cancel();
    void stopLoss_data();
    void stopLoss();
    void delivery_data();
    void delivery();

private:
    static constexpr qint32 kUser = 7;
    static constexpr qint32 kOther = 8;

    // AG (10 a lot, margin 10 %) at 100: the user holds buy 1 (3 lots and 2
    // value-insured) and sell 2 (1 lot), and orders 21 and 22; the other
    // account holds buy 5 and order 31.
    static std::unique_ptr<KelvoDemo_Ledger> ledger(double balance = 100000)
    {
        // One lot is worth 10 * 100 = 1000 at the price set below, the figure behind the amounts
        // in delivery_data().
        const QJsonArray merchandise{QJsonObject{{"mpcode", "AG"},
                                                 {"mpamount", 10},
                                                 {"ucglmcale", 100},
                                                 {"ucglmargin", 10},
                                                 {"mpxchange", 1}}};
        // The caller owns the result, and since each row makes its own, no row depends on what an
        // earlier one changed.
        std::unique_ptr<KelvoDemo_Ledger> made(new KelvoDemo_Ledger(merchandise));
        made->setPrice("AG", 100);
        KelvoDemo_Ledger::Account user;
        user.balance = balance;
        // The two positions differ on purpose: buy 1 has both kinds of lots, so one kind can run
        // out while the other remains, and sell 2 has a single lot, so one delivery empties it.
        user.positions = {position(1, true, 3, 2), position(2, false, 1, 0)};
        user.orders = {order(21), order(22)};
        made->setAccount(kUser, user);
        KelvoDemo_Ledger::Account other;
        other.balance = balance;
        other.positions = {position(5, true, 1, 0)};
        other.orders = {order(31)};
        made->setAccount(kOther, other);
        return made;
    }
    static KelvoDemo_Ledger::Position position(qint32 id, bool isBuy, qint32 number, double bjnumber)
    {
        KelvoDemo_Ledger::Position p;
        p.id = id;
        p.isBuy = isBuy;
        p.code = "AG";
        // Equal to the current price, so a lot comes to 1000 whichever of the two it is valued at.
        p.price = 100;
        p.number = number;
        p.bjnumber = bjnumber;
        return p;
    }
    static KelvoDemo_Ledger::Order order(qint32 id)
    {
        KelvoDemo_Ledger::Order o;
        o.id = id;
        o.code = "AG";
        o.price = 90;
        o.number = 1;
        // oddnumber equal to number means that nothing of the order has been filled.
        o.oddnumber = 1;
        return o;
    }
    // Keeps the order of the reported list, so comparing the result also checks the sequence.
    static QList<qint32> ids(const QJsonObject& info, const char* list)
    {
        QList<qint32> found;
        for (const QJsonValue& value : info.value(QLatin1String(list)).toArray())
            found.append(value.toObject().value("id").toInt());
        return found;
    }
    static QJsonObject positionOf(const QJsonObject& info, qint32 id)
    {
        for (const QJsonValue& value : info.value("positionlist").toArray()) {
            if (value.toObject().value("id").toInt() == id)
                return value.toObject();
        }
        // An empty object stands for "not found". Its fields would read as 0, so a caller has to
        // test isEmpty() to tell a missing position from one with 0 lots.
        return QJsonObject();
    }
};

void tst_DemoLedgerAnswers::cancel_data()
{
    QTest::addColumn<qint32>("uid");
    QTest::addColumn<uint>("orderId");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<qint32>>("userOrders");
    QTest::addColumn<QList<qint32>>("otherOrders");
    // 1 is the answer for a cancelled order, 13 for an id that nobody has and 12 for an order of
    // another account.
    QTest::newRow("the user's order") << kUser << 22u << 1 << QList<qint32>{21} << QList<qint32>{31};
    QTest::newRow("an unknown id") << kUser << 99u << 13 << QList<qint32>{21, 22} << QList<qint32>{31};
    QTest::newRow("another user's order") << kUser << 31u << 12 << QList<qint32>{21, 22} << QList<qint32>{31};
    // As a signed 32-bit number this id would become -1294967296; it has to be answered as simply
    // unknown.
    QTest::newRow("an id above 2^31") << kUser << 3000000000u << 13 << QList<qint32>{21, 22} << QList<qint32>{31};
}

void tst_DemoLedgerAnswers::cancel()
{
    QFETCH(qint32, uid);
    QFETCH(uint, orderId);
    QFETCH(int, result);
    QFETCH(QList<qint32>, userOrders);
    QFETCH(QList<qint32>, otherOrders);
    const auto made = ledger();
    // Taken before the cancel, as the base for the margin check at the end.
    const double frozen = made->userInfo(kUser).value("orderfreezing").toDouble();
    QCOMPARE(made->cancelOrder(uid, orderId), result);
    const QJsonObject info = made->userInfo(kUser);
    QCOMPARE(ids(info, "orderlist"), userOrders);
    QCOMPARE(ids(made->userInfo(kOther), "orderlist"), otherOrders);
    const double after = info.value("orderfreezing").toDouble();
    // A cancel releases the order's margin; a refusal must leave the sum exactly as it was, hence
    // the plain ==.
    QVERIFY(result == 1 ? after < frozen : after == frozen);
}

void tst_DemoLedgerAnswers::stopLoss_data()
{
    QTest::addColumn<qint32>("positionId");
    QTest::addColumn<double>("loss");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("kept");
    // A buy's stop must lie below the price of 100 and a sell's above it; otherwise the answer is
    // 71 and the 80 set at the start is kept.
    QTest::newRow("a buy's below the price") << 1 << 95.0 << 0 << 95.0;
    QTest::newRow("a buy's above the price") << 1 << 101.0 << 71 << 80.0;
    QTest::newRow("a sell's above the price") << 2 << 105.0 << 0 << 105.0;
    QTest::newRow("a sell's below the price") << 2 << 99.0 << 71 << 80.0;
    // 0 is not measured against the price but removes the stop.
    QTest::newRow("0 clears") << 1 << 0.0 << 0 << 0.0;
    // With result 3 the test returns before it reads the last column, so the 0.0 here is only a
    // filler.
    QTest::newRow("unknown position") << 9 << 95.0 << 3 << 0.0;
    QTest::newRow("another user's position") << 5 << 95.0 << 3 << 0.0;
}

void tst_DemoLedgerAnswers::stopLoss()
{
    QFETCH(qint32, positionId);
    QFETCH(double, loss);
    QFETCH(int, result);
    QFETCH(double, kept);
    const auto made = ledger();
    // Every position starts with 80.
    for (qint32 uid : {kUser, kOther}) {
        KelvoDemo_Ledger::Account account;
        account.balance = 1000;
        const QJsonObject info = made->userInfo(uid);
        for (const QJsonValue& value : info.value("positionlist").toArray()) {
            // Rebuilds each position with its id and side, because the helper leaves the stop
            // unset. Starting from 80 rather than 0 tells a refused change from a cleared stop.
            KelvoDemo_Ledger::Position p
                = position(value.toObject().value("id").toInt(), value.toObject().value("Isbuy").toBool(), 1, 0);
            p.loss = 80;
            account.positions.append(p);
        }
        made->setAccount(uid, account);
    }
    QCOMPARE(made->changeStopLoss(kUser, positionId, loss, 0), result);
    // The id is not among the user's positions, so there is no single record to look at; instead
    // every position of both accounts must still have its 80.
    if (result == 3) {
        for (qint32 uid : {kUser, kOther}) {
            for (const QJsonValue& value : made->userInfo(uid).value("positionlist").toArray())
                QCOMPARE(value.toObject().value("loss").toDouble(), 80.0);
        }
        return;
    }
    QCOMPARE(positionOf(made->userInfo(kUser), positionId).value("loss").toDouble(), kept);
}

void tst_DemoLedgerAnswers::delivery_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<qint32>("positionId");
    QTest::addColumn<bool>("isBuy");
    QTest::addColumn<int>("address");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("numberLeft");   // -1: the position is gone
    QTest::addColumn<double>("bjnumberLeft");
    QTest::addColumn<double>("paid");
    // address chooses which lots are delivered: 0 takes them from number, 2 from bjnumber, and 1
    // is refused. One lot costs 1 * 10 * 100 = 1000.
    QTest::newRow("one lot of three") << 100000.0 << 1 << true << 0 << 1 << 0 << 2.0 << 2.0 << 1000.0;
    // number falls to 0, but the 2 value-insured lots keep the position alive.
    QTest::newRow("every lot, value-insured left") << 100000.0 << 1 << true << 0 << 3 << 0 << 0.0 << 2.0 << 3000.0;
    QTest::newRow("value-insured from bjnumber") << 100000.0 << 1 << true << 2 << 2 << 0 << 3.0 << 0.0 << 2000.0;
    // With bjnumber at 0 too, nothing is left and the position disappears. Delivering a sell also
    // lowers the balance by the value.
    QTest::newRow("a position left empty goes") << 100000.0 << 2 << false << 0 << 1 << 0 << -1.0 << 0.0 << 1000.0;
    QTest::newRow("quantity 0") << 100000.0 << 1 << true << 0 << 0 << 3 << 3.0 << 2.0 << 0.0;
    QTest::newRow("above the held") << 100000.0 << 1 << true << 0 << 4 << 3 << 3.0 << 2.0 << 0.0;
    QTest::newRow("the wrong side") << 100000.0 << 1 << false << 0 << 1 << 3 << 3.0 << 2.0 << 0.0;
    // -1 fits here as well: position 5 was never in the user's list, so the lookup finds nothing.
    QTest::newRow("another user's position") << 100000.0 << 5 << true << 0 << 1 << 3 << -1.0 << 0.0 << 0.0;
    QTest::newRow("an unknown address") << 100000.0 << 1 << true << 1 << 1 << 3 << 3.0 << 2.0 << 0.0;
    // Two lots cost 2000 against a balance of 1500. This has its own answer, 4, where the other
    // refusals give 3.
    QTest::newRow("value above the balance") << 1500.0 << 1 << true << 0 << 2 << 4 << 3.0 << 2.0 << 0.0;
}

void tst_DemoLedgerAnswers::delivery()
{
    QFETCH(double, balance);
    QFETCH(qint32, positionId);
    QFETCH(bool, isBuy);
    QFETCH(int, address);
    QFETCH(qint32, number);
    QFETCH(int, result);
    QFETCH(double, numberLeft);
    QFETCH(double, bjnumberLeft);
    QFETCH(double, paid);
    const auto made = ledger(balance);
    QCOMPARE(made->deliver(kUser, positionId, "AG", isBuy, address, number), result);
    const QJsonObject info = made->userInfo(kUser);
    // paid is 0 in the refused rows, so this also checks that a refusal costs nothing.
    QCOMPARE(info.value("price").toDouble(), balance - paid);
    const QJsonObject left = positionOf(info, positionId);
    if (numberLeft < 0) {
        QVERIFY(left.isEmpty());
    } else {
        QCOMPARE(left.value("number").toDouble(), numberLeft);
        QCOMPARE(left.value("bjnumber").toDouble(), bjnumberLeft);
    }
    // Holds for each row, including the one that asks for position 5 by its id.
    QCOMPARE(ids(made->userInfo(kOther), "positionlist"), QList<qint32>{5});
    QCOMPARE(made->userInfo(kOther).value("price").toDouble(), balance);
}

// Gives this file its own main(), so it runs as a separate program.
QTEST_MAIN(tst_DemoLedgerAnswers)
#include "tst_DemoLedgerAnswers.moc"
