/*
 * Checks where trade windows land when they open: parented to the window they came from, centred
 * on it and kept on the screen. One data-driven test feeds numbers straight to centeredWithin();
 * the others open real windows and compare their frames. The main test names an Opening per row
 * and open() turns it into the click or call that brings the window up. Windows that return
 * control at once are looked up by object name, while those that block in exec() are caught by a
 * polling timer in runModal(). Every test gets its own fixture from init(), and cleanup() closes
 * what is still visible before dropping it.
 */
#include "CenterOnScreen.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTrade_ViewWindows.h"
#include "KelvoTradeWindow.h"
#include "PositionActionsFixture.h"
#include "QPeltClient_ChangePasswordWindow.h"
#include "QPeltClient_ChangePositionPrice.h"
#include "QPeltClient_DeleteOrderWindow.h"
#include "QPeltClient_IndentureDialog.h"
#include "QPeltClient_BatCloseOutWindow.h"
#include "QPeltClient_MerpDeliverWindow.h"
#include "QPeltClient_OrderPutup.h"
#include "QPeltClient_OrderWindow.h"
#include "QPeltClient_SimulantApplyWindow.h"
#include "QPeltClient_TradeWindow.h"
#include "QTradeHoldWindow.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>

using Column = KelvoTrade_HoldTable::Column;

// How a window is opened, by the widget its user works in.
enum Opening {
    // The first three are reached by clicking a button in row 0 of the holdings table; open()
    // handles them in one case and only the column differs.
    StopLoss,
    Delivery,
    HoldingsContract,
    CancelConfirmation,
    DemoApplication,
    DemoPassword,
    // This value and the next four go through runOrderDialog() as modal dialogs; they differ in
    // the kind, style and numbers open() puts in the OrderDialog.
    CloseOrderDialog,
    TradeOrderDialog,
    ClassicDialog,
    QuickDialog,
    ClosePositionDialog,
    // The last two are dialogs that open() builds itself and places with openOver().
    TakeQuantity,
    BatchCloseOut,
};
// Needed for Opening to be a test data column: Qt Test stores and fetches the values by metatype.
Q_DECLARE_METATYPE(Opening)

// Every window of the plug-in opens over the window it was opened from: a
// window of its own whose transient parent (the window system keeps it
// above) is that window, centred on it, titled by its form.
class tst_TradeWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row, so no row
    // sees the windows or fixture of the row before.
    void init();
    void cleanup();
    void centredPlace_data();
    void centredPlace();
    void windowOpensOverItsOpener_data();
    void windowOpensOverItsOpener();
    void windowInUseWinsOverTheOpener();
    void growingWindowStaysOnItsScreen();

private:
    // Opens the window as its opener does, from a widget inside `opener`,
    // and hands it to `check` while it is shown.
    void open(Opening opening, QWidget* opener, const std::function<void(QWidget*)>& check);
    static void runModal(const std::function<void()>& start, const std::function<void(QWidget*)>& check);
    static QWidget* shownWindow(const char* objectName);

    std::unique_ptr<PositionActionsFixture> m_f;
};

namespace {

// Within a pixel of each other: odd remainders of the halving.
bool near(const QPoint& a, const QPoint& b)
{
    // QRect::center() rounds to whole pixels, so a frame of odd size over an opener of even size
    // can be one pixel off in either direction.
    return qAbs(a.x() - b.x()) <= 1 && qAbs(a.y() - b.y()) <= 1;
}

// Text for failure messages: QRect(40, 30, 720, 540) becomes "40,30 720x540".
QString place(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

void tst_TradeWindowPlacement::init()
{
    m_f.reset(new PositionActionsFixture);
    QVERIFY(m_f->start());
    m_f->answer = true;
    // These flags are static and outlive a window, so an expanded dialog in one test could change
    // the starting size in the next. growingWindowStaysOnItsScreen() depends on a collapsed start.
    KelvoTradeWindow::rememberedExpanded = false;
    QPeltClient_TradeWindow::rememberedExpanded = false;
}

void tst_TradeWindowPlacement::cleanup()
{
    // A test that failed halfway may have left windows open; closing them here keeps shownWindow()
    // from finding them in the next row.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->close();
    }
    // Deferred deletions normally wait for an event loop to pick them up. Delivering them here
    // destroys such windows while the fixture still exists, so this has to come before the reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_f.reset();
    KelvoTradeWindow::rememberedExpanded = false;
    QPeltClient_TradeWindow::rememberedExpanded = true;
}

void tst_TradeWindowPlacement::centredPlace_data()
{
    QTest::addColumn<QRect>("over");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("expected");

    const QRect screen(0, 0, 1600, 860);
    // Plain halving of the spare room: x = 100 + (1000 - 400) / 2 = 400 and y = 50 + (700 - 300) /
    // 2 = 250.
    QTest::newRow("centred on the window") << QRect(100, 50, 1000, 700) << QSize(400, 300) << screen
                                           << QPoint(400, 250);
    // Centring gives x = 1000 + (600 - 1200) / 2 = 700, whose right side would reach 1900 on a
    // screen 1600 wide, so x drops to 1600 - 1200 = 400. The height fits at y = 0.
    QTest::newRow("window near the right edge: moved left onto the screen")
        << QRect(1000, 100, 600, 400) << QSize(1200, 600) << screen << QPoint(400, 0);
    // Centring gives y = 600 + (260 - 500) / 2 = 480, which would end at 980; the limit of 860
    // pulls it up to 360, while x = 250 stays.
    QTest::newRow("window near the bottom: moved up") << QRect(200, 600, 400, 260) << QSize(300, 500) << screen
                                                      << QPoint(250, 360);
    // Centring gives (-100, -70), and aligning the far edges would give (-200, -140). The top-left
    // corner has priority when both edges cannot fit.
    QTest::newRow("larger than the screen: its top-left corner on it")
        << QRect(0, 0, 1600, 860) << QSize(1800, 1000) << screen << QPoint(0, 0);
    // The available area starts at x = 1600, so the limits must be taken from its own origin and
    // not from zero; 1900 to 2300 fits and nothing moves.
    QTest::newRow("second screen to the right") << QRect(1700, 100, 800, 600) << QSize(400, 300)
                                                << QRect(1600, 0, 1280, 1024) << QPoint(1900, 250);
    // A null rectangle means no limits: the same window as in the second row keeps its centred x
    // of 700.
    QTest::newRow("no screen known: centred as it comes") << QRect(1000, 100, 600, 400) << QSize(1200, 600)
                                                          << QRect() << QPoint(700, 0);
}

void tst_TradeWindowPlacement::centredPlace()
{
    QFETCH(QRect, over);
    QFETCH(QSize, size);
    QFETCH(QRect, available);
    QFETCH(QPoint, expected);

    QCOMPARE(centeredWithin(over, size, available), expected);
}

void tst_TradeWindowPlacement::windowOpensOverItsOpener_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("title");

    // The object name is a plain literal here; Qt Test turns it into the QString the column
    // expects.
    QTest::newRow("stop-loss window of a holdings row")
        << StopLoss << "QPeltClient_ChangePositionPrice" << QStringLiteral("修改止损价格");
    QTest::newRow("delivery window of a holdings row")
        << Delivery << "QPeltClient_MerpDeliverWindow" << QStringLiteral("申请交割");
    QTest::newRow("contract of a holdings row")
        << HoldingsContract << "QPeltClient_IndentureDialog" << QStringLiteral("协议");
    QTest::newRow("cancel confirmation of a pending order")
        << CancelConfirmation << "QPeltClient_DeleteOrderWindow" << QStringLiteral("撤单");
    QTest::newRow("demo-account application")
        << DemoApplication << "QPeltClient_SimulantApplyWindow" << QStringLiteral("注册账号");
    QTest::newRow("demo-account password change")
        << DemoPassword << "QPeltClient_ChangePasswordWindow" << QStringLiteral("修改密码");
    QTest::newRow("order dialog closing a position")
        << CloseOrderDialog << "QPeltClient_TradeWindow" << QStringLiteral("交易区");
    // Same class, object name and title as the row above; only the Opening differs, which makes
    // open() pass style 1 instead of 0 and leave out the position to close.
    QTest::newRow("order dialog trading a commodity")
        << TradeOrderDialog << "QPeltClient_TradeWindow" << QStringLiteral("交易区");
    QTest::newRow("classic order dialog") << ClassicDialog << "KelvoTradeWindow" << QStringLiteral("交易区");
    QTest::newRow("quick order dialog")
        << QuickDialog << "QPeltClient_QuickTradeWindow" << QStringLiteral("快速交易");
    QTest::newRow("close-position dialog")
        << ClosePositionDialog << "QPeltClient_PingCanWindow" << QStringLiteral("交易区");
    QTest::newRow("take quantity of a listing") << TakeQuantity << "QPeltClient_OrderPutup" << QStringLiteral("摘牌");
    QTest::newRow("batch close-out of the holdings")
        << BatchCloseOut << "QPeltClient_BatCloseOutWindow" << QStringLiteral("批量平仓");
}

void tst_TradeWindowPlacement::windowOpensOverItsOpener()
{
    QFETCH(Opening, opening);
    QFETCH(QString, objectName);
    QFETCH(QString, title);

    // The main window, away from the screen's middle.
    QWidget opener;
    opener.setWindowTitle(QStringLiteral("main"));
    opener.setGeometry(40, 30, 720, 540);
    opener.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opener, kKelvoTestPatienceMs));

    // A failing QVERIFY or QCOMPARE inside the lambda returns from the lambda only, and open() may
    // return before calling it. This flag shows that the checks were reached at all.
    bool checked = false;
    open(opening, &opener, [&](QWidget* window) {
        checked = true;
        QCOMPARE(window->objectName(), objectName);
        QVERIFY(window->isWindow());
        QCOMPARE(window->parentWidget(), &opener);
        // The native window exists only once the widget has been created on the platform; the next
        // line dereferences it.
        QVERIFY(window->windowHandle());
        // The widget parent alone does not prove stacking: the window system goes by the transient
        // parent of the native window, so both are compared.
        QCOMPARE(window->windowHandle()->transientParent(), opener.windowHandle());
        const QRect frame = window->frameGeometry();
        // Frames are compared, title bars and borders included, so both sides are measured the
        // same way.
        QVERIFY2(near(frame.center(), opener.frameGeometry().center()),
                 qPrintable(place(frame) + " over " + place(opener.frameGeometry())));
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(window->windowHandle()->title(), title);
    });
    QVERIFY(checked);
}

void tst_TradeWindowPlacement::windowInUseWinsOverTheOpener()
{
    // A modal dialog in use (the login dialog before the main window shows)
    // takes whatever opens meanwhile, whatever widget asked for it.
    QWidget main;
    main.setGeometry(0, 0, 800, 600);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main, kKelvoTestPatienceMs));
    QDialog login;
    // The dialog's centre, about (640, 430), is away from the main window's, about (400, 300), so
    // a window centred on the wrong one shows up in the frame check.
    login.setGeometry(500, 300, 280, 260);
    QWidget* opened = nullptr;
    QWidget* parent = nullptr;
    QRect frame;
    // Queued before exec() so that it runs inside the dialog's own event loop, when the dialog is
    // already the active modal window.
    QTimer::singleShot(0, &login, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&login, kKelvoTestPatienceMs));
        KelvoTrade_ViewWindows windows;
        windows.openSimulantApplyWindow(m_f->session());
        opened = shownWindow("QPeltClient_SimulantApplyWindow");
        // Parent and frame are copied before close(), since the window may be gone by the time
        // exec() returns. Afterwards the pointer is only tested for null, not dereferenced.
        if (opened) {
            parent = opened->parentWidget();
            frame = opened->frameGeometry();
            opened->close();
        }
        // Ends login.exec(); the comparisons below run only after that.
        login.reject();
    });
    login.exec();
    QVERIFY(opened);
    QCOMPARE(parent, &login);
    // Centred on the dialog, as far as the screen allows.
    QCOMPARE(frame.topLeft(), centeredWithin(login.frameGeometry(), frame.size(),
                                             login.screen()->availableGeometry()));
}

void tst_TradeWindowPlacement::growingWindowStaysOnItsScreen()
{
    // The order dialog opened collapsed near the screen's right edge, then
    // expanded: its right part with the close button stays on the screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget opener;
    // Leaves 21 pixels free on the right: with available.right() at 1599 the opener covers x 1179
    // to 1578. A dialog wider than about 440 pixels centred on it would cross the screen's edge.
    opener.setGeometry(available.right() - 420, available.top() + 20, 400, 300);
    opener.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opener, kKelvoTestPatienceMs));
    QRect collapsed;
    QRect expanded;
    KelvoTrade_Windows::OrderDialog dialog;
    dialog.kind = KelvoTrade_Windows::KelvoTradeWindow;
    dialog.parent = &opener;
    dialog.code = QStringLiteral("AG01");
    dialog.name = QStringLiteral("白银");
    runModal([&] { KelvoTrade_ViewWindows().runOrderDialog(dialog); },
             [&](QWidget* window) {
                 collapsed = window->frameGeometry();
                 // click() runs the button's directly connected slots before it returns, so the
                 // next line reads the new size. The form must keep a QPushButton named
                 // Btn_Expand, because the result is used unchecked.
                 window->findChild<QPushButton*>(QStringLiteral("Btn_Expand"))->click();
                 expanded = window->frameGeometry();
             });
    // A default QRect is invalid, so this fails if the callback did not store a frame.
    QVERIFY(collapsed.isValid());
    QVERIFY2(available.contains(collapsed), qPrintable(place(collapsed)));
    // The width comparison proves that the click did expand the dialog; otherwise staying on the
    // screen would say nothing about growth.
    QVERIFY2(expanded.width() > collapsed.width() && available.contains(expanded), qPrintable(place(expanded)));
}

// start() blocks in the dialog's exec(), so the dialog has to be handled from inside its event
// loop: a timer looks for a new active modal widget every 10 ms, passes it to check and closes it,
// which lets start() return.
void tst_TradeWindowPlacement::runModal(const std::function<void()>& start,
                                        const std::function<void(QWidget*)>& check)
{
    // A modal widget that was already active is not the one start() opens, so the timer skips it.
    QWidget* before = QApplication::activeModalWidget();
    bool seen = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (seen || !modal || modal == before || !modal->isVisible())
            return;
        // Set before check() runs: a check that processes events would let the timer fire again
        // and handle the same dialog twice.
        seen = true;
        check(modal);
        // Reached even when an assertion in check fails, because that returns from check only; the
        // dialog still closes and start() does not stay blocked.
        modal->close();
    });
    watch.start(10);
    start();
    QVERIFY(seen);
}

// Returns the first visible top-level widget of that name, or null. Closed windows can remain in
// the list until they are deleted, hence the visibility test.
QWidget* tst_TradeWindowPlacement::shownWindow(const char* objectName)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName() == QLatin1String(objectName))
            return window;
    }
    return nullptr;
}

void tst_TradeWindowPlacement::open(Opening opening, QWidget* opener, const std::function<void(QWidget*)>& check)
{
    // For windows that open without blocking: looked up right after the click or call. If none is
    // found, check is not called and the caller's flag stays false.
    const auto shown = [&](const char* objectName) {
        QWidget* window = shownWindow(objectName);
        QVERIFY2(window, objectName);
        check(window);
    };
    CPositionsDTO held = HoldWindowFixture::position(7, 3);
    held.Isbuy = true;
    held.loss = 90;
    KelvoTrade_Windows::OrderDialog dialog;
    dialog.parent = opener;
    dialog.code = QStringLiteral("AG01");
    dialog.name = QStringLiteral("白银");
    dialog.orderKind = 0;

    // Cases that return have already run check; those that break only fill in the OrderDialog and
    // share the runModal() call at the end.
    switch (opening) {
    case StopLoss:
    case Delivery:
    case HoldingsContract: {
        auto hold = m_f->window<QTradeHoldWindow>();
        // Reparenting makes the table a child inside opener and hides it, so show() must follow.
        // The window it belongs to is then opener, which is the parent the test expects.
        hold->setParent(opener);
        hold->show();
        // The row must exist before the button in row 0 can be looked up.
        m_f->show({held});
        const Column column = opening == StopLoss ? Column::MODIFY_PRICE_STOP_LOSS
            : opening == Delivery                 ? Column::APPLY_DELIVERY_EARLY
                                                  : Column::VIEW_BUSSINESS_CONTRACT;
        QTest::mouseClick(HoldWindowFixture::button(*hold, 0, column), Qt::LeftButton);
        shown(opening == StopLoss ? "QPeltClient_ChangePositionPrice"
              : opening == Delivery ? "QPeltClient_MerpDeliverWindow"
                                    : "QPeltClient_IndentureDialog");
        return;
    }
    case CancelConfirmation: {
        auto orders = m_f->window<QPeltClient_OrderWindow>();
        orders->setParent(opener);
        orders->show();
        COrderDTO order;
        order.id = 11;
        order.mmcode = QStringLiteral("AG01");
        order.number = 2;
        order.oddnumber = 2;
        orderList = {order};
        // The table takes its rows from the list signals, so the order goes into orderList first
        // and the cancel button is fetched after this call.
        m_f->session()->emitListSignals();
        QPushButton* cancel = qobject_cast<QPushButton*>(
            orders->table()->cellWidget(0, orders->columnIndex(QStringLiteral("OW_CANCLE_ORDER"))));
        // The cast gives null when the cell holds no widget or one that is not a QPushButton.
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        shown("QPeltClient_DeleteOrderWindow");
        return;
    }
    case DemoApplication:
    case DemoPassword: {
        // The trade widget sits in the main window, as the host places it.
        m_f->session()->setParent(opener);
        KelvoTrade_ViewWindows windows;
        if (opening == DemoApplication)
            windows.openSimulantApplyWindow(m_f->session());
        else
            windows.openChangePasswordWindow();
        shown(opening == DemoApplication ? "QPeltClient_SimulantApplyWindow" : "QPeltClient_ChangePasswordWindow");
        // A widget deletes its children. Detaching the session keeps it alive when the caller's
        // opener is destroyed, which happens before cleanup() resets the fixture.
        m_f->session()->setParent(nullptr);
        return;
    }
    case CloseOrderDialog:
        dialog.kind = KelvoTrade_Windows::QPeltClient_TradeWindow;
        dialog.style = 0;
        dialog.orderKind = 1;
        dialog.buyPosition = 1;
        dialog.maxNumber = 3;
        break;
    case TradeOrderDialog:
        dialog.kind = KelvoTrade_Windows::QPeltClient_TradeWindow;
        dialog.style = 1;
        break;
    case ClassicDialog:
        dialog.kind = KelvoTrade_Windows::KelvoTradeWindow;
        break;
    case QuickDialog:
        dialog.kind = KelvoTrade_Windows::QPeltClient_QuickTradeWindow;
        break;
    case ClosePositionDialog:
        dialog.kind = KelvoTrade_Windows::QPeltClient_PingCanWindow;
        dialog.orderKind = 1;
        dialog.buyPosition = 1;
        dialog.maxNumber = 3;
        break;
    case TakeQuantity:
    case BatchCloseOut: {
        // Opened, as the listing table and the holdings' menu do, over the
        // widget the user works in.
        QWidget table(opener);
        runModal(
            [&] {
                if (opening == TakeQuantity) {
                    // Created without a parent, so the parent the check sees comes from openOver()
                    // alone. It is given the inner table, yet the test expects opener, the window
                    // around it. The dialog lives only until exec() returns, so check must use it
                    // during that call.
                    QPeltClient_OrderPutup putup(nullptr);
                    openOver(&putup, &table);
                    putup.setListing(2, QStringLiteral("AG01"), 100.5, true, 3, 5, QStringLiteral("银条"), "u1");
                    putup.exec();
                } else {
                    QPeltClient_BatCloseOutWindow batch(nullptr);
                    openOver(&batch, &table);
                    batch.setCloseInfo(QStringLiteral("AG01"), QStringLiteral("买"), 0);
                    batch.exec();
                }
            },
            check);
        return;
    }
    }
    runModal([&] { KelvoTrade_ViewWindows().runOrderDialog(dialog); }, check);
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_TradeWindowPlacement)
#include "tst_TradeWindowPlacement.moc"
