/*
 * Checks the pending-order table from both ends. Orders put into the global orderList and
 * announced through the session's list signals must come out as rows, and a press on a row's
 * button or a double click on the row must come out as a del_order request at the loopback server,
 * once the question in between is confirmed. showOrders feeds the first path without the server,
 * while loginAndLoad fills the table from the server's answer. The question is a top-level window
 * of its own that the tests find by searching, so cleanup has to close any left over before the
 * next test searches.
 */
#include "HoldWindowFixture.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTrade_RowWidgets.h"
#include "QPeltClient_DeleteOrderWindow.h"
#include "QPeltClient_OrderWindow.h"
#include "TradeSettings.h"

#include <QHeaderView>
#include <QLabel>
#include <QtTest>

// The pending-order table on the shipped column table and the cancel
// confirmation it opens, with a session logged in to a loopback server.
class tst_OrderWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void shippedColumns();
    void cellTexts_data();
    void cellTexts();
    void rowsFollowTheList();
    void longListsKeepTheirOrder_data();
    void longListsKeepTheirOrder();
    void cancelButtonsComeAsRowsShow();
    void confirmsBeforeCancelling_data();
    void confirmsBeforeCancelling();
    void forbiddenAccount();
    void answerRemovesTheRow();
    void unsignedIds_data();
    void unsignedIds();

private:
    // Quantity and open quantity start equal at 2, so a test that wants less open lowers oddnumber
    // on its own copy. The id is signed as in the DTO; unsignedIds relies on that to pass a
    // negative one.
    static COrderDTO order(qint32 id, int isbuy = 1, int adverse = 0, const QString& code = "AG01")
    {
        COrderDTO o;
        o.id = id;
        o.mmcode = code;
        o.price = 3650.5;
        o.time = QStringLiteral("2024-03-06 09:30:00");
        o.isbuy = isbuy;
        o.number = 2;
        o.oddnumber = 2;
        o.adverse = adverse;
        o.commodity = 5;
        return o;
    }
    // A column without an item reads as "-", while an item with empty text reads as "". The
    // expected lists in cellTexts_data depend on that difference, and on hidden columns being
    // included.
    static QStringList rowTexts(const QPeltClient_OrderWindow& window, int row)
    {
        QStringList texts;
        for (int c = 0; c < window.table()->columnCount(); ++c) {
            const QTableWidgetItem* item = window.table()->item(row, c);
            texts.append(item ? item->text() : QStringLiteral("-"));
        }
        return texts;
    }
    // Looks the column up by key, so it holds wherever the column stands. A missing item gives a
    // null string, which compares equal to an empty one; use rowTexts where the two must be told
    // apart.
    static QString cell(const QPeltClient_OrderWindow& window, int row, const char* key)
    {
        const QTableWidgetItem* item = window.table()->item(row, window.columnIndex(QLatin1String(key)));
        return item ? item->text() : QString();
    }
    // Null is a regular result here: rows of a long list get their button only later, and the
    // tests poll this until it stops being null.
    static QPushButton* cancelButton(const QPeltClient_OrderWindow& window, int row)
    {
        return qobject_cast<QPushButton*>(window.table()->cellWidget(row, window.columnIndex("OW_CANCLE_ORDER")));
    }
    // Asks for visibility because a closed window stays among the top-level widgets until its
    // deferred deletion has run. Without that test a question already answered would be found
    // again, and the loop in cleanup would not end.
    static QPeltClient_DeleteOrderWindow* confirmation()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<QPeltClient_DeleteOrderWindow*>(window); found && found->isVisible())
                return found;
        }
        return nullptr;
    }
    // A real double click on the row's first cell.
    static void doubleClickRow(QPeltClient_OrderWindow& window, int row)
    {
        // The table needs a size and a window on screen before visualRect gives a place that can
        // be clicked. A failing QVERIFY in this helper returns from the helper only; the calling
        // test goes on with the failure recorded.
        window.resize(900, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
        QTableWidget* table = window.table();
        const QPoint centre = table->visualRect(table->model()->index(row, 0)).center();
        // An item view accepts a double click only on the cell that was pressed last and takes it
        // for a plain press otherwise, so a single click on the same point goes first.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
    }
    // Replaces the whole list and then has the session announce it. An order left out of the new
    // list therefore counts as vanished.
    static void showOrders(HoldWindowFixture& f, const QList<COrderDTO>& orders)
    {
        orderList = orders;
        f.session()->emitListSignals();
    }
    static QStringList ids(const QPeltClient_OrderWindow& window)
    {
        QStringList texts;
        for (int row = 0; row < window.table()->rowCount(); ++row)
            texts.append(cell(window, row, "OW_ORDER_ID"));
        return texts;
    }
};

void tst_OrderWindow::cleanup()
{
    // No confirmation outlives its test.
    while (QPeltClient_DeleteOrderWindow* window = confirmation())
        window->close();
    // Closing only posts the window's deletion, and such events normally wait for the event loop.
    // Naming the event type delivers them now, so the window is really gone before the next test
    // starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_OrderWindow::shippedColumns()
{
    HoldWindowFixture f;
    const auto window = f.window<QPeltClient_OrderWindow>();
    QTableWidget* table = window->table();
    // Hidden columns are part of the 13, so the expected rows in cellTexts_data have 13 entries as
    // well.
    QCOMPARE(table->columnCount(), 13);
    QStringList hidden;
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->isColumnHidden(c))
            hidden.append(table->horizontalHeaderItem(c)->text());
    }
    // Gathered from left to right, so this holds the order of the hidden columns too, not just
    // which they are.
    QCOMPARE(hidden, (QStringList{"订立数量", "(建/平)仓单", "止损价", "止盈价"}));
    QCOMPARE(window->columnIndex("OW_ORDER_ID"), 0);
    QVERIFY(table->verticalHeader()->isHidden());
}

void tst_OrderWindow::cellTexts_data()
{
    // The company decides how quantities are written: with "qz" the 2 becomes "2手", with "wd" it
    // stays "2".
    QTest::addColumn<QString>("company");
    QTest::addColumn<int>("isbuy");
    QTest::addColumn<int>("adverse");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("price");
    QTest::addColumn<QStringList>("texts");
    // id, name, code, kind, time, type, price, number, left, trade info,
    // stop-loss, stop-win (no cells), cancel (a button).
    QTest::newRow("an opening buy")
        << "wd" << 1 << 0 << "AG01" << 3650.5
        << QStringList{"11", "白银", "AG01", "银条", "2024-03-06 09:30:00", "买", "3650.50", "2", "2", "建仓", "-", "-", "-"};
    QTest::newRow("a closing sell in hands")
        << "qz" << 0 << 1 << "AG01" << 3650.5
        << QStringList{"11", "白银", "AG01", "银条", "2024-03-06 09:30:00", "卖", "3650.50", "2手", "2手", "平仓", "-", "-", "-"};
    // Only 1 and 0 have a text for either field in these rows; 2 and -1 must give an item with
    // empty text, not a missing item and not one of the known words.
    QTest::newRow("unknown type and kind leave empty cells")
        << "wd" << 2 << -1 << "AG01" << 3650.5
        << QStringList{"11", "白银", "AG01", "银条", "2024-03-06 09:30:00", "", "3650.50", "2", "2", "", "-", "-", "-"};
    // The kind stays the same for AG01, ZZ99 and CU02, so in these rows it does not hang on the
    // code; only the name is lost when the code is unknown.
    QTest::newRow("a code not traded has no name")
        << "wd" << 1 << 0 << "ZZ99" << 3650.5
        << QStringList{"11", "", "ZZ99", "银条", "2024-03-06 09:30:00", "买", "3650.50", "2", "2", "建仓", "-", "-", "-"};
    // Qt's default number format keeps six significant digits and would turn 15964.61 into
    // 15964.6, so the cell needs a fixed format with two decimals.
    QTest::newRow("seven digits written whole")
        << "wd" << 1 << 0 << "CU02" << 15964.61
        << QStringList{"11", "铜", "CU02", "银条", "2024-03-06 09:30:00", "买", "15964.61", "2", "2", "建仓", "-", "-", "-"};
}

void tst_OrderWindow::cellTexts()
{
    QFETCH(QString, company);
    QFETCH(int, isbuy);
    QFETCH(int, adverse);
    QFETCH(QString, code);
    QFETCH(double, price);
    QFETCH(QStringList, texts);
    // The company name has to be in the options before the fixture is built from them.
    KelvoTest_TradeConfig::Options options;
    options.companyName = company;
    HoldWindowFixture f(options);
    const auto window = f.window<QPeltClient_OrderWindow>();
    COrderDTO shown = order(11, isbuy, adverse, code);
    shown.price = price;
    showOrders(f, {shown});
    QCOMPARE(window->table()->rowCount(), 1);
    QCOMPARE(rowTexts(*window, 0), texts);
    QCOMPARE(window->table()->rowHeight(0), 20);
    // The button is a cell widget, not an item, so rowTexts shows "-" for its column and it needs
    // checks of its own.
    QPushButton* cancel = cancelButton(*window, 0);
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("撤单"));
    // Quantity and open quantity are both 2 in this order, so the check does not tell which of
    // them the property follows.
    QCOMPARE(cancel->property("num"), QVariant(2));
}

void tst_OrderWindow::rowsFollowTheList()
{
    HoldWindowFixture f;
    const auto window = f.window<QPeltClient_OrderWindow>();
    COrderDTO first = order(11);
    COrderDTO second = order(12, 0);
    second.oddnumber = 5;
    second.number = 5;
    showOrders(f, {first, second});
    QCOMPARE(window->table()->rowCount(), 2);
    // The expected texts are taken from the table itself, so the later comparisons show exactly
    // what an update changed, whatever the formatting is.
    const QStringList firstBefore = rowTexts(*window, 0);
    QStringList secondExpected = rowTexts(*window, 1);
    QPushButton* button = cancelButton(*window, 1);

    // A repeat with a smaller open quantity and other values changes only
    // the open quantity; a new order comes last, whatever its list place.
    second.oddnumber = 3;
    second.price = 1;
    second.time = QStringLiteral("changed");
    showOrders(f, {order(13), second, first});
    QCOMPARE(window->table()->rowCount(), 3);
    QCOMPARE(rowTexts(*window, 0), firstBefore);
    // Only this one text is replaced in the copy. The new price 1 and the time "changed" must not
    // turn up, or the comparison of the whole row fails.
    secondExpected[window->columnIndex("OW_LEFT_NUM")] = QStringLiteral("3");
    QCOMPARE(rowTexts(*window, 1), secondExpected);
    // The same pointer means that the row was updated in place; a row removed and built again
    // would have a new button.
    QCOMPARE(cancelButton(*window, 1), button);
    QCOMPARE(cell(*window, 2, "OW_ORDER_ID"), QStringLiteral("13"));

    // A vanished order's row goes; an empty list takes every row.
    showOrders(f, {order(13), first});
    QCOMPARE(window->table()->rowCount(), 2);
    QCOMPARE(cell(*window, 0, "OW_ORDER_ID"), QStringLiteral("11"));
    QCOMPARE(cell(*window, 1, "OW_ORDER_ID"), QStringLiteral("13"));
    showOrders(f, {});
    QCOMPARE(window->table()->rowCount(), 0);
}

void tst_OrderWindow::longListsKeepTheirOrder_data()
{
    // The ids of orders 1 to 300 that leave; among the others every tenth
    // has less open.
    QTest::addColumn<QList<int>>("gone");
    // The fixture supplies pairs of a row name and the ids that leave.
    for (const auto& gone : HoldWindowFixture::leavingIds())
        QTest::addRow("%s gone", qPrintable(gone.first)) << gone.second;
}

void tst_OrderWindow::longListsKeepTheirOrder()
{
    QFETCH(QList<int>, gone);
    HoldWindowFixture f;
    const auto window = f.window<QPeltClient_OrderWindow>();
    QList<COrderDTO> list;
    QStringList shown;
    for (int id = 1; id <= 300; ++id) {
        // Odd ids are buys and even ids sells, so each row's type text can be worked out from its
        // id at the end.
        list.append(order(id, id % 2));
        shown.append(QString::number(id));
    }
    showOrders(f, list);
    // The whole id list is compared on each poll, which covers the number of rows and their order
    // in one condition.
    QVERIFY(QTest::qWaitFor([&] { return ids(*window) == shown; }, kKelvoTestPatienceMs));

    // New orders come first in the list and still go last.
    QList<COrderDTO> next{order(1001), order(1002)};
    shown.clear();
    // Takes a copy of each order, so lowering oddnumber leaves the first list as it was. Id 20
    // goes out with 1 open, id 21 keeps its 2.
    for (COrderDTO each : qAsConst(list)) {
        if (gone.contains(each.id))
            continue;
        if (each.id % 10 == 0)
            each.oddnumber = 1;
        next.append(each);
        shown.append(QString::number(each.id));
    }
    // In the new list these two stand at the front, yet they are expected after all the survivors:
    // rows keep their places and newcomers are appended.
    shown << "1001"
          << "1002";
    showOrders(f, next);
    QVERIFY(QTest::qWaitFor([&] { return ids(*window) == shown; }, kKelvoTestPatienceMs));
    const int buttoned = KelvoTrade_RowWidgets::kFirstRows;
    // Waits for the button in the last row of the first batch. Rows past that batch may have none
    // yet, so the loop below looks at texts and ids only.
    QVERIFY(QTest::qWaitFor([&] { return cancelButton(*window, buttoned - 1); }, kKelvoTestPatienceMs));
    for (int row = 0; row < shown.size(); ++row) {
        const int id = shown.at(row).toInt();
        // The limit of 1000 keeps the two new orders out of the rule for tens; they were never
        // given a smaller open quantity.
        QCOMPARE(cell(*window, row, "OW_LEFT_NUM"), QString::number(id < 1000 && id % 10 == 0 ? 1 : 2));
        // Order 1002 is even and still a buy, because it was made with the default side; hence the
        // separate case for ids above 1000.
        QCOMPARE(cell(*window, row, "OW_ORDER_TYPE"),
                 id > 1000 || id % 2 ? QStringLiteral("买") : QStringLiteral("卖"));
        // The id kept for a row has to move along when rows above it go, since a cancel is sent
        // for that id and not for a row number.
        QCOMPARE(window->orderIdOfRow(row), quint32(id));
    }
}

void tst_OrderWindow::cancelButtonsComeAsRowsShow()
{
    HoldWindowFixture f;
    const auto window = f.window<QPeltClient_OrderWindow>();
    // At 20 pixels a row, a window 300 high shows 15 rows at most, so rows 500 and 999 are far
    // outside the first view.
    window->resize(900, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QList<COrderDTO> list;
    for (int id = 1; id <= 1000; ++id)
        list.append(order(id));
    showOrders(f, list);
    QTableWidget* table = window->table();
    QVERIFY(QTest::qWaitFor([&] { return table->rowCount() == 1000 && cancelButton(*window, 0); }, kKelvoTestPatienceMs));
    // Rows far below the view have none; the bottom gets them once in view.
    QVERIFY(!cancelButton(*window, 999));
    table->scrollToBottom();
    QVERIFY(QTest::qWaitFor([&] { return cancelButton(*window, 999); }, kKelvoTestPatienceMs));
    // The scroll jumps straight to the end, so the middle rows were never in view and must still
    // be without a button.
    QVERIFY(!cancelButton(*window, 500));
    QTest::mouseClick(cancelButton(*window, 999), Qt::LeftButton);
    QPointer<QPeltClient_DeleteOrderWindow> asked = confirmation();
    QVERIFY(asked);
    // Rows count from 0 and ids from 1, so row 999 holds order 1000.
    QCOMPARE(asked->orderID(), 1000u);
}

void tst_OrderWindow::confirmsBeforeCancelling_data()
{
    // Holds an object name, not a caption; the test finds the button with findChild.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("sent");
    QTest::newRow("确定 sends the cancel") << "m_okPushButton" << true;
    QTest::newRow("取消 sends nothing") << "m_cancelPushButton" << false;
    QTest::newRow("the title bar's close sends nothing") << "mCloseBtn" << false;
}

void tst_OrderWindow::confirmsBeforeCancelling()
{
    QFETCH(QString, button);
    QFETCH(bool, sent);
    HoldWindowFixture f;
    const auto window = f.window<QPeltClient_OrderWindow>();
    QVERIFY(f.loginAndLoad());
    QCOMPARE(window->table()->rowCount(), 1);
    // The click returns while the question is still open, so the question must not be run in a
    // blocking loop of its own. If it were, this line would wait until someone closed it.
    QTest::mouseClick(cancelButton(*window, 0), Qt::LeftButton);
    // The window is destroyed once it is closed. The guarded pointer then turns null, which the
    // checks further down read as proof that it went.
    QPointer<QPeltClient_DeleteOrderWindow> asked = confirmation();
    QVERIFY(asked);
    QCOMPARE(asked->windowTitle(), QStringLiteral("撤单"));
    QCOMPARE(asked->windowModality(), Qt::ApplicationModal);
    QVERIFY(asked->isWindow());
    QVERIFY(asked->findChild<QLabel*>("label"));
    QCOMPARE(asked->findChild<QLabel*>("label")->text(), QStringLiteral("确定撤销订单？"));
    QCOMPARE(asked->orderID(), 11u);

    // Marks where the next request will land: with 4 requests so far, the cancel must be at index
    // 4, right after the ones from the login.
    const int before = f.server.requests(0).size();
    // The frame's close button has no picture here (the program's
    // resources): it is clicked without a position.
    asked->findChild<QPushButton*>(button)->click();
    if (sent) {
        // The question waits for the cancel's answer, then goes.
        QVERIFY(f.server.waitForCommand(0, "del_order"));
        QVERIFY(asked && asked->isVisible());
        QCOMPARE(asked->findChild<QLabel*>("label")->text(), QStringLiteral("正在撤单，等待回应…"));
        QVERIFY(!asked->findChild<QPushButton*>("m_okPushButton")->isEnabled());
        // Pushed by hand only after the waiting state was checked. A prepared answer could close
        // the question before its text and its disabled button were seen.
        f.server.push(0, "del_order", QJsonObject{{"result", 13}, {"orderid", 11}});
        QVERIFY(QTest::qWaitFor([&] { return !asked || !asked->isVisible(); }, kKelvoTestPatienceMs));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(asked.isNull());
    if (sent) {
        const auto request = f.server.requests(0).at(before);
        QCOMPARE(request.bc, QStringLiteral("del_order"));
        QCOMPARE(request.para.value("orderid").toInt(), 11);
        QCOMPARE(request.para.value("user").toInt(), int(TradeSessionFixture::kUid));
    } else {
        // That nothing is sent can only be seen by waiting: a request sent by mistake gets 200 ms
        // to arrive before the count.
        QTest::qWait(200);
    }
    QCOMPARE(f.server.count(0, "del_order"), sent ? 1 : 0);
}

void tst_OrderWindow::forbiddenAccount()
{
    HoldWindowFixture f;
    const auto window = f.window<QPeltClient_OrderWindow>();
    QVERIFY(f.loginAndLoad());
    // State 2 has to stop both ways to a cancel. The button and the double click each give one
    // message, so two equal texts are expected and no question may open.
    f.session()->accountState = 2;
    QTest::mouseClick(cancelButton(*window, 0), Qt::LeftButton);
    doubleClickRow(*window, 0);
    QCOMPARE(f.messages(), (QStringList{"禁止操作", "禁止操作"}));
    QVERIFY(!confirmation());
    QTest::qWait(100);
    QCOMPARE(f.server.count(0, "del_order"), 0);
}

void tst_OrderWindow::answerRemovesTheRow()
{
    HoldWindowFixture f;
    const auto window = f.window<QPeltClient_OrderWindow>();
    QVERIFY(f.loginAndLoad());
    QCOMPARE(window->table()->rowCount(), 1);
    // The same account data with no orders left, so reading the account again after the cancel
    // gives an empty table. Both answers have to be in place before the press, because the server
    // gives them as the requests arrive.
    QJsonObject emptied = TradeSessionFixture::userInfo();
    emptied.insert("orderlist", QJsonArray());
    f.server.setAnswer("load_userinfo", emptied);
    f.server.setAnswer("del_order", QJsonObject{{"result", 1}, {"orderid", 11}, {"user", TradeSessionFixture::kUid}});
    // Counted before the press, as the login has already loaded the account. Only a higher count
    // afterwards proves a new load.
    const int loads = f.server.count(0, "load_userinfo");
    doubleClickRow(*window, 0);
    QPointer<QPeltClient_DeleteOrderWindow> asked = confirmation();
    QVERIFY(asked);
    QTest::mouseClick(asked->findChild<QPushButton*>("m_okPushButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->table()->rowCount(), 0, kKelvoTestPatienceMs);
    QVERIFY(f.messages().contains(QStringLiteral("撤单成功")));
    QVERIFY(f.server.count(0, "load_userinfo") > loads);
}

// An id and its signed reading share the same 32 bits: 3000000000 minus 4294967296 is -1294967296.
// The second row starts from the negative number and expects the positive one back, in the table
// as well as in the request.
void tst_OrderWindow::unsignedIds_data()
{
    QTest::addColumn<qint32>("id");
    QTest::addColumn<uint>("cancelled");
    QTest::newRow("an id below 2^31") << qint32(11) << 11u;
    // The server's id 3000000000 read into an int.
    QTest::newRow("an id above 2^31 cancels unsigned") << qint32(-1294967296) << 3000000000u;
}

void tst_OrderWindow::unsignedIds()
{
    QFETCH(qint32, id);
    QFETCH(uint, cancelled);
    HoldWindowFixture f;
    const auto window = f.window<QPeltClient_OrderWindow>();
    QVERIFY(f.loginAndLoad());
    // Replaces the loaded order by one with the id under test. The login is still needed, because
    // the cancel goes out over its connection.
    showOrders(f, {order(id)});
    QCOMPARE(window->table()->rowCount(), 1);
    // Shown as the centre sent it.
    QCOMPARE(cell(*window, 0, "OW_ORDER_ID"), QString::number(cancelled));
    QTest::mouseClick(cancelButton(*window, 0), Qt::LeftButton);
    QPointer<QPeltClient_DeleteOrderWindow> asked = confirmation();
    QVERIFY(asked);
    QCOMPARE(asked->orderID(), cancelled);
    QTest::mouseClick(asked->findChild<QPushButton*>("m_okPushButton"), Qt::LeftButton);
    QVERIFY(f.server.waitForCommand(0, "del_order"));
    // Read as a double because 3000000000 does not fit an int, for which toInt would return its
    // default of 0. A double holds every 32-bit value exactly.
    QCOMPARE(f.server.requests(0).last().para.value("orderid").toDouble(), double(cancelled));
}

QTEST_MAIN(tst_OrderWindow)
#include "tst_OrderWindow.moc"
