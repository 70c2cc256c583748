/*
 * Opens a page by each of four routes through the trading plug-in and checks what the user is told
 * when the desktop cannot show it. init builds a fixture and points the global page addresses at a
 * local service, then open() drives the widget or command of one route. The fixture's launcher
 * stands in for the desktop: it records the addresses asked for and plays the row's outcome, while
 * the fixture collects the message texts.
 */
#include "KelvoTest_WaitFor.h"
#include "OrderDialogFixture.h"
#include "QPeltClient_MerpClassShow.h"
#include "QPeltClient_TradeOrderSelectWidget.h"
#include "QPeltClient_TradeWindow.h"

#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// The trading plug-in's ways to one of the centre's pages in the browser.
enum TradeWay { AccountPage, ClassWindowDetail, OrderDialogPicture, ListingLister };

const QString kService = QStringLiteral("http://127.0.0.1:9480/merp/");

} // namespace

// Each way the trading plug-in opens a page, with a desktop that opens it,
// one without an opener program and one whose opener finds no browser: a
// page that did not open is told through the host's box, once.
class tst_TradeWebPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noBrowserIsTold_data();
    void noBrowserIsTold();

private:
    void open(TradeWay way);

    std::unique_ptr<OrderDialogFixture> m_f;
};

// Runs before every data row, so each starts with no address or message recorded by the row
// before.
void tst_TradeWebPages::init()
{
    m_f.reset(new OrderDialogFixture);
    QVERIFY(m_f->ok);
    // No customer's own listing rules.
    CompanyName = QStringLiteral("kv");
    MerpPropertyMerpUrl = kService + QStringLiteral("product.aspx?");
    MerpPropertyUserpUrl = kService + QStringLiteral("user.aspx?");
    MerpPropertyUrl = kService;
    merpDInfoMap[5].SMImg = QStringLiteral("pic/a.jpg");
}

void tst_TradeWebPages::cleanup()
{
    // These globals outlive the fixture, so they are emptied by hand.
    MerpPropertyMerpUrl.clear();
    MerpPropertyUserpUrl.clear();
    MerpPropertyUrl.clear();
    m_f.reset();
}

void tst_TradeWebPages::noBrowserIsTold_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("outcome");
    const struct
    {
        const char* name;
        TradeWay way;
    } ways[] = {{"修改密码: the account page", AccountPage},
                {"the class window's merchandise page", ClassWindowDetail},
                {"the order dialog's merchandise picture", OrderDialogPicture},
                {"the listing table's lister page", ListingLister}};
    // Four ways with three outcomes give twelve rows. The enums travel as int, which QFETCH
    // handles without registering a type.
    for (const auto& each : ways) {
        QTest::addRow("%s: no opener program", each.name) << int(each.way) << int(KelvoTest_LauncherRecorder::NotTaken);
        QTest::addRow("%s: the opener finds no browser", each.name)
            << int(each.way) << int(KelvoTest_LauncherRecorder::GivesUp);
        QTest::addRow("%s: opened", each.name) << int(each.way) << int(KelvoTest_LauncherRecorder::Opens);
    }
}

void tst_TradeWebPages::noBrowserIsTold()
{
    QFETCH(int, way);
    QFETCH(int, outcome);
    m_f->f.launcher.outcome = KelvoTest_LauncherRecorder::Outcome(outcome);
    open(TradeWay(way));
    // A failed QVERIFY inside open() leaves only open(), so the test has to stop here itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_f->f.launcher.urls.size(), 1);
    if (outcome == KelvoTest_LauncherRecorder::Opens) {
        // With no message expected there is nothing to wait for, so the event loop runs for 50 ms
        // to let a late one show up.
        QTest::qWait(50);
        QCOMPARE(m_f->messages.texts(), QStringList());
        return;
    }
    // The text may arrive after open() has returned, when the window, dialog or table made there
    // is already destroyed, so the telling cannot depend on that widget.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->messages.texts(), QStringList{KelvoPlatform_Launcher::notOpenedText()},
                              kKelvoTestPatienceMs);
}

void tst_TradeWebPages::open(TradeWay way)
{
    switch (way) {
    case AccountPage:
        QVERIFY(!m_f->f.root->isTestUser());
        m_f->f.root->sendCommand(CmdAccountPage, QVariantList());
        return;
    case ClassWindowDetail: {
        QPeltClient_MerpClassShow window(m_f->f.ui);
        window.showMerpClass(QString());
        // The row's look button, in its last cell.
        QWidget* cell = window.table()->cellWidget(0, 21);
        // A missing cell or button ends as null and fails the QVERIFY instead of crashing on the
        // click.
        QPushButton* look = cell ? cell->findChild<QPushButton*>() : nullptr;
        QVERIFY(look);
        look->click();
        return;
    }
    case OrderDialogPicture: {
        QPeltClient_TradeWindow dialog(1, 0, nullptr, QString());
        dialog.setMerpInfo("AG01", "白银", 3, QString());
        dialog.form().Btn_LookMerpPhoto->click();
        return;
    }
    case ListingLister: {
        QPeltClient_TradeOrderSelectWidget table;
        table.setMerpCode("AG01", 5, 0);
        // Made before the push, so that the signal cannot pass before anyone listens.
        KelvoTest_SignalWaiter replies(m_f->f.session(), &QKelvoTrade::signal_OrderSelectInfoResponse);
        const QJsonObject listing{{"id", 1},        {"ip", "127.0.0.1"}, {"mmcode", "AG01"}, {"number", 5},
                                  {"oddnumber", 4}, {"price", 100.07},   {"commodity", 5},   {"username", "u1"}};
        m_f->f.server.push(0, "select_dorder_buy", QJsonObject{{"orderlist", QJsonArray{listing}}});
        QVERIFY(replies.wait(1));
        QTableWidget* buy = table.buyTable();
        QVERIFY(buy->item(0, 3));
        // Shown first so that the table is laid out; visualItemRect is in viewport coordinates,
        // hence the click on the viewport.
        table.show();
        QTest::mouseClick(buy->viewport(), Qt::LeftButton, {}, buy->visualItemRect(buy->item(0, 3)).center());
        return;
    }
    }
}

QTEST_MAIN(tst_TradeWebPages)
#include "tst_TradeWebPages.moc"
