#include "KelvoAnalystUi_NetstateIndicator.h"
#include "KelvoAnalystUi_SpecialTooltipWidget.h"
#include "KelvoAnalystUi_TcpSpeedIndicator.h"
#include "KelvoAnalystUi_TimeWidget.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_WaitFor.h"
#include "Tovi_Http.h"
#include "Tovi_LongLinkInterface.h"
#include "Tovi_TcpSocket.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QToolTip>
#include <QtTest>

namespace {

using Tooltip = KelvoAnalystUi_SpecialTooltipWidget;
using Indicator = KelvoAnalystUi_NetstateIndicator;

// A link as the indicators see one, living in a thread of its own.
class FakeLink : public QObject
{
    Q_OBJECT

signals:
    // Only 1 shows as connected; the rows below expect both 0 and 2 to show as disconnected.
    void signal_NetStateChanged(int state);
    void signal_Reconnect();
    // The count ends up in the tip, in brackets after the waiting text.
    void signal_ReconnectTimer(int count);
};

// Sends the event directly and not through the queue, so the handler has run, and any balloon is
// open, when this returns.
void hover(QWidget* widget)
{
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// A pixel that tells the state icons apart. An icon that fails to load gives a null image and an
// invalid colour, which no grabbed pixel equals.
QColor centreOf(const QString& icon)
{
    const QImage image(icon);
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Where the balloon of `owner` belongs with a label of `labelHeight`.
QPoint balloonPosition(const QWidget* owner, int labelHeight)
{
    // For a 16 x 16 owner with its top left at (300, 310) the centre is (307, 317), as QRect
    // rounds down. A label 20 high then gives x = 307 - 16 = 291 and y = 317 - 17 - 19 - 8 = 273.
    const QPoint c = owner->mapToGlobal(owner->rect().center());
    return QPoint(c.x() - 16, c.y() - 17 - (labelHeight - 1) - owner->height() / 2);
}

struct Counters
{
    quint32 upSpeed = 0;
    quint32 downSpeed = 0;
    quint64 upTotal = 0;
    quint64 downTotal = 0;

    // The last argument picks the direction: false reads up, true reads down. The two calls are
    // not one atomic read, so the numbers may change between them; a caller that needs a steady
    // set compares two reads.
    static Counters read()
    {
        Counters c;
        Tovi_TcpSocket::getSpeed(&c.upSpeed, &c.upTotal, false);
        Tovi_TcpSocket::getSpeed(&c.downSpeed, &c.downTotal, true);
        return c;
    }
    bool operator==(const Counters& o) const
    {
        return upSpeed == o.upSpeed && downSpeed == o.downSpeed && upTotal == o.upTotal && downTotal == o.downTotal;
    }
};

// Every tool tip a widget gets, in order.
class ToolTipLog : public QObject
{
public:
    // Tips set before the log is installed are not in it, so a case that wants no caption entry
    // attaches its link first.
    explicit ToolTipLog(QWidget* widget) { widget->installEventFilter(this); }
    QStringList tips;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends this event after the new text is stored, so toolTip() already gives the new
        // tip. The cast holds because the filter is installed on a widget only.
        if (event->type() == QEvent::ToolTipChange)
            tips << static_cast<QWidget*>(watched)->toolTip();
        // The event goes on to the widget; the log only listens.
        return false;
    }
};

int yellowPixels(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 0 or 1. Pure yellow (255, 255, 0) counts and white fails on
            // blue. Blended glyph edges may drop out, so callers test for none or some and not for
            // an exact number.
            count += c.red() > 200 && c.green() > 200 && c.blue() < 80;
        }
    }
    return count;
}

} // namespace

class tst_StatusIndicators : public QObject
{
    Q_OBJECT

private slots:
    void formatBytes_data();
    void formatBytes();

    void linkSignalsFromAnotherThread_data();
    void linkSignalsFromAnotherThread();
    void attachShowsCaptionAndStartsDisconnected();
    void followsARealLongLink();

    void balloonReplacesTheToolTip();
    void openBalloonChangesInPlaceAndMoves();
    void balloonStaysOnTheScreen_data();
    void balloonStaysOnTheScreen();
    void balloonShowsOnlyItsOwnPixels();
    void leaveClosesTheBalloon();
    void hoveringAnotherReplacesTheBalloon();
    void deletingTheOwnerLeavesNoDanglingBalloon();

    void speedTextAfterLoopbackTraffic();
    void speedIndicatorTicksOnceStarted();

    void clockReadsTheFlaggedClock_data();
    void clockReadsTheFlaggedClock();
    void clockWithoutInstanceDrawsNothing();

private:
    // Holds the configuration file of the clock case, which each row writes anew.
    QTemporaryDir m_dir;
};

void tst_StatusIndicators::formatBytes_data()
{
    QTest::addColumn<quint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << quint64(0) << "0b";
    QTest::newRow("1023") << quint64(1023) << "1023b";
    QTest::newRow("1024") << quint64(1024) << "1.00k";
    QTest::newRow("1536") << quint64(1536) << "1.50k";
    // The unit is chosen from the count before rounding: 1048575 is below 2^20 and stays in k, and
    // 1048575 / 1024 = 1023.999 rounds up to 1024.00.
    QTest::newRow("2^20 - 1") << quint64(1048575) << "1024.00k";
    QTest::newRow("2^20") << quint64(1048576) << "1.00m";
    QTest::newRow("2^30 - 1") << quint64(1073741823) << "1024.00m";
    QTest::newRow("2^30") << quint64(1073741824) << "1.00G";
    // The cast comes first so that the product, 5368709120, is computed in 64 bits.
    QTest::newRow("5 * 2^30") << quint64(5) * 1073741824 << "5.00G";
    // G is the largest unit, so 2^40 is written as 1024 of them.
    QTest::newRow("beyond 32 bits") << (quint64(1) << 40) << "1024.00G";
}

void tst_StatusIndicators::formatBytes()
{
    QFETCH(quint64, count);
    QFETCH(QString, text);
    QCOMPARE(KelvoAnalystUi_TcpSpeedIndicator::formatBytes(count), text);
}

void tst_StatusIndicators::linkSignalsFromAnotherThread_data()
{
    // Names the signal to emit: "net", "timer" or "reconnect". The last carries no value, so its
    // argument goes unused.
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("icon");

    QTest::newRow("connected") << "net" << 1 << 1 << "报价网络已连接"
                               << ":/res/ns_connected.png";
    QTest::newRow("state 2 is not connected") << "net" << 2 << 0 << "报价网络已断开"
                                              << ":/res/ns_notconnected.png";
    QTest::newRow("state 0") << "net" << 0 << 0 << "报价网络已断开"
                             << ":/res/ns_notconnected.png";
    QTest::newRow("countdown 15") << "timer" << 15 << 2 << "报价网络正在等待重新连接(15)"
                                  << ":/res/ns_waiting.png";
    QTest::newRow("reconnecting") << "reconnect" << 0 << 3 << "报价网络正在重新连接"
                                  << ":/res/ns_reconnecting.png";
}

void tst_StatusIndicators::linkSignalsFromAnotherThread()
{
    QFETCH(QString, signal);
    QFETCH(int, argument);
    QFETCH(int, state);
    QFETCH(QString, tip);
    QFETCH(QString, icon);

    QThread thread;
    thread.start();
    FakeLink link;
    // From here the lambda posted to the link runs in the other thread, so the emission comes from
    // there, while the indicator stays in this one.
    link.moveToThread(&thread);

    Indicator indicator;
    indicator.resize(16, 16);
    indicator.attachLink("报价网络", &link);
    // A first state the tested one must differ from.
    indicator.slot_NetStateChange(signal == "net" && argument == 1 ? 0 : 1);

    KelvoTest_SignalWaiter emitted(&link, &FakeLink::signal_Reconnect);
    // The lambda borrows this function's locals, which stay alive while the wait below runs.
    QMetaObject::invokeMethod(&link, [&] {
        if (signal == "net")
            emit link.signal_NetStateChanged(argument);
        else if (signal == "timer")
            emit link.signal_ReconnectTimer(argument);
        else
            emit link.signal_Reconnect();
    });
    // Waiting runs this thread's event loop, which a signal crossing threads needs to be
    // delivered. State and icon are then compared without a wait, so they must change along with
    // the tip.
    QTRY_COMPARE_WITH_TIMEOUT(indicator.toolTip(), tip, kKelvoTestPatienceMs);
    QCOMPARE(indicator.state(), state);
    // The indicator was sized 16 x 16, so (8, 8) matches the centre that centreOf() reads.
    QCOMPARE(indicator.grab().toImage().pixelColor(8, 8), centreOf(icon));
    // The waiter watches the reconnect signal alone, so only that row has an emission whose thread
    // can be checked.
    if (signal == "reconnect")
        QCOMPARE(emitted.threadOf(0), &thread);

    thread.quit();
    thread.wait();
}

void tst_StatusIndicators::attachShowsCaptionAndStartsDisconnected()
{
    Indicator indicator;
    indicator.resize(16, 16);
    FakeLink first;
    indicator.attachLink("登录连接", &first);
    emit first.signal_NetStateChanged(1);
    QTRY_COMPARE_WITH_TIMEOUT(indicator.state(), 1, kKelvoTestPatienceMs);

    // A new link: caption and state start over, the icon waits for its signal.
    FakeLink second;
    indicator.attachLink("交易链接", &second);
    QCOMPARE(indicator.caption(), QStringLiteral("交易链接"));
    QCOMPARE(indicator.toolTip(), QStringLiteral("交易链接"));
    QCOMPARE(indicator.state(), 0);
    // Link and indicator share a thread here, so the slot has run when emit returns and the tip is
    // compared at once.
    emit second.signal_ReconnectTimer(3);
    QCOMPARE(indicator.toolTip(), QStringLiteral("交易链接正在等待重新连接(3)"));
}

void tst_StatusIndicators::followsARealLongLink()
{
    KelvoTest_TcpServer server;
    // The server closes its connections itself, which takes the link through connected,
    // disconnected, countdown and reconnecting.
    server.setDefaultConnectScript({KelvoTest_TcpServer::close(300)});
    Tovi_LongLinkInterface link;
    link.setNeedReconnect(true);
    link.setReconnectSecs(2);
    link.setReconnectStepMs(100);

    Indicator indicator;
    indicator.attachLink("图形网络", &link);
    // A log and not polling, since a state may last too short a time to be seen between two looks.
    ToolTipLog log(&indicator);
    link.start("127.0.0.1", short(server.port()));
    const QStringList& tips = log.tips;
    // Reconnecting follows the countdown, so by then the log holds the earlier tips that are
    // checked below.
    QTRY_VERIFY_WITH_TIMEOUT(tips.contains("图形网络正在重新连接"), kKelvoTestPatienceMs);
    link.stop();
    link.wait();

    QVERIFY(tips.contains("图形网络已连接"));
    QVERIFY(tips.contains("图形网络已断开"));
    QVERIFY(tips.indexOf("图形网络已连接") < tips.indexOf("图形网络已断开"));
    // Either step of the countdown is enough.
    QVERIFY(tips.contains("图形网络正在等待重新连接(2)") || tips.contains("图形网络正在等待重新连接(1)"));
}

void tst_StatusIndicators::balloonReplacesTheToolTip()
{
    Tooltip widget;
    widget.setTipText("hello");
    // The open balloon is static state shared by the cases, so one left behind by an earlier case
    // would show here.
    QVERIFY(!Tooltip::openTooltip());
    hover(&widget);
    Tooltip::TooltipDialog* balloon = Tooltip::openTooltip();
    QVERIFY(balloon);
    QCOMPARE(balloon->parentWidget(), &widget);
    QCOMPARE(balloon->text(), QStringLiteral("hello"));
    QVERIFY(balloon->isVisible());
    // The whole flag word is compared, so a flag added or dropped fails the case.
    QCOMPARE(int(balloon->windowFlags()), 0x4080B);
    QVERIFY(balloon->testAttribute(Qt::WA_TranslucentBackground));
    // The widget has to take the hover for itself, or Qt's own tool tip would appear beside the
    // balloon.
    QVERIFY(!QToolTip::isVisible());
}

void tst_StatusIndicators::openBalloonChangesInPlaceAndMoves()
{
    QWidget window;
    // Placed away from the screen's edges, so the balloon sits where the plain formula puts it and
    // is not pushed back.
    window.setGeometry(200, 300, 300, 40);
    auto* indicator = new Indicator(&window);
    indicator->setGeometry(100, 10, 16, 16);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    FakeLink link;
    indicator->attachLink("报价网络", &link);

    hover(indicator);
    QPointer<Tooltip::TooltipDialog> balloon = Tooltip::openTooltip();
    QVERIFY(balloon);
    auto* label = balloon->findChild<QLabel*>();
    QCOMPARE(balloon->pos(), balloonPosition(indicator, label->height()));

    emit link.signal_ReconnectTimer(15);
    // The same object must still be open: the text changes in it and no new balloon is made.
    QCOMPARE(Tooltip::openTooltip(), balloon.data());
    QCOMPARE(balloon->text(), QStringLiteral("报价网络正在等待重新连接(15)"));
    QCOMPARE(balloon->pos(), balloonPosition(indicator, label->height()));

    // A taller text lifts the balloon so it stays above the indicator.
    const int oneLine = label->height();
    indicator->setTipText("a\nb\nc");
    QVERIFY(label->height() > oneLine);
    QCOMPARE(balloon->pos(), balloonPosition(indicator, label->height()));
    // The 8 pixels let the balloon reach into the upper half of the 16 pixel indicator, but no
    // further.
    QVERIFY(balloon->pos().y() + balloon->height() <= indicator->mapToGlobal(QPoint(0, 0)).y() + 8);
}

void tst_StatusIndicators::balloonStaysOnTheScreen_data()
{
    // Where the owner sits, relative to the screen's work area.
    QTest::addColumn<int>("corner");
    QTest::newRow("right edge") << int(Qt::TopRightCorner);
    QTest::newRow("top edge") << int(Qt::TopLeftCorner);
    QTest::newRow("bottom right") << int(Qt::BottomRightCorner);
}

void tst_StatusIndicators::balloonStaysOnTheScreen()
{
    QFETCH(int, corner);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // Without a frame, move() places the content itself at the given point.
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setFixedSize(40, 20);
    switch (corner) {
    case Qt::TopRightCorner:
        // QRect::right() is the last column inside. With columns 0 to 799 the window starts at 799
        // - 39 = 760 and its 40 columns end exactly at the edge; the bottom case does the same
        // with 19 for a height of 20.
        window.move(area.right() - 39, area.top() + 200);
        break;
    case Qt::TopLeftCorner:
        // The plain formula leaves the screen here: with the area's top at 0 the owner's centre is
        // at y = 9, and a label 20 high would put the balloon at 9 - 17 - 19 - 8 = -35.
        window.move(area.left() + 100, area.top());
        break;
    default:
        window.move(area.right() - 39, area.bottom() - 19);
        break;
    }
    auto* owner = new Tooltip(&window);
    owner->setGeometry(22, 2, 16, 16);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    // A long text, so that the balloon would cross the right edge if it were not moved.
    owner->setTipText(QStringLiteral("报价网络正在等待重新连接(15)"));
    hover(owner);
    Tooltip::TooltipDialog* balloon = Tooltip::openTooltip();
    QVERIFY(balloon);
    QVERIFY2(area.contains(balloon->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(balloon->x())
                            .arg(balloon->y())
                            .arg(balloon->width())
                            .arg(balloon->height())));
}

void tst_StatusIndicators::balloonShowsOnlyItsOwnPixels()
{
    // Without a compositor the clear parts of a translucent window are
    // black: the balloon's shape is its image's, its text on it.
    Tooltip widget;
    widget.setTipText("hello");
    hover(&widget);
    Tooltip::TooltipDialog* balloon = Tooltip::openTooltip();
    QVERIFY(balloon);
    const QRegion shape = balloon->mask();
    QVERIFY(!shape.isEmpty());
    QVERIFY(shape.contains(balloon->rect().center()));
    // More than one rectangle means the shape is not simply the window's full box.
    QVERIFY(shape.rectCount() > 1);
    QVERIFY(!shape.contains(QPoint(balloon->width() - 1, balloon->height() - 1)));
}

void tst_StatusIndicators::leaveClosesTheBalloon()
{
    Tooltip widget;
    widget.setTipText("x");
    hover(&widget);
    QPointer<Tooltip::TooltipDialog> balloon = Tooltip::openTooltip();
    QVERIFY(balloon);

    // Leaving another widget leaves this balloon alone.
    Tooltip other;
    leave(&other);
    QCOMPARE(Tooltip::openTooltip(), balloon.data());

    leave(&widget);
    QVERIFY(!Tooltip::openTooltip());
    // The accessor forgets the balloon at once, but the object may go only when the event loop
    // runs, so its end is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(balloon.isNull(), kKelvoTestPatienceMs);
}

void tst_StatusIndicators::hoveringAnotherReplacesTheBalloon()
{
    Indicator a;
    Indicator b;
    a.setTipText("A");
    b.setTipText("B");
    hover(&a);
    QPointer<Tooltip::TooltipDialog> first = Tooltip::openTooltip();
    hover(&b);
    QPointer<Tooltip::TooltipDialog> second = Tooltip::openTooltip();
    // The first balloon may still await deletion here, so the two are told apart by pointer.
    QVERIFY(second && second != first);
    QCOMPARE(second->parentWidget(), &b);
    QCOMPARE(second->text(), QStringLiteral("B"));
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), kKelvoTestPatienceMs);

    // A's tool tip no longer reaches B's balloon.
    a.setTipText("A2");
    QCOMPARE(second->text(), QStringLiteral("B"));
}

void tst_StatusIndicators::deletingTheOwnerLeavesNoDanglingBalloon()
{
    // On the heap, so that it can be deleted while its balloon is open. The balloon is its child
    // and goes with it, and the static accessor must not keep the old pointer.
    auto* owner = new Indicator;
    owner->setTipText("x");
    hover(owner);
    QVERIFY(Tooltip::openTooltip());
    delete owner;
    QVERIFY(!Tooltip::openTooltip());

    // Later widgets work on as before.
    Indicator next;
    next.setTipText("y");
    hover(&next);
    QCOMPARE(Tooltip::openTooltip()->text(), QStringLiteral("y"));
}

void tst_StatusIndicators::speedTextAfterLoopbackTraffic()
{
    // Counting is switched on before the download, so that its bytes are in the totals.
    Tovi_TcpSocket::enableCalculater();
    KelvoTest_HttpResponder web;
    web.setResponse("/data", KelvoTest_HttpResponder::ok(QByteArray(300000, 'd')));
    QCOMPARE(Tovi_Http().getHttpResult(web.url("/data")).size(), 300000);

    KelvoAnalystUi_TcpSpeedIndicator indicator;
    // The traffic shows as a rate in the second after it.
    QTRY_VERIFY_WITH_TIMEOUT(Counters::read().downSpeed > 0, kKelvoTestPatienceMs);
    Counters before;
    Counters after;
    // The counters change on their own while this runs. Equal reads on both sides of the slot mean
    // the text was made from these same numbers; otherwise the round is repeated.
    do {
        before = Counters::read();
        indicator.slot_Timeout();
        after = Counters::read();
    } while (!(before == after));

    using F = KelvoAnalystUi_TcpSpeedIndicator;
    // The headline rate is the sum of both directions: 512 up and 1024 down would show as 1.50k/s.
    const quint32 speed = after.upSpeed + after.downSpeed;
    // At least and not exactly, since the HTTP headers count as well.
    QVERIFY(after.downTotal >= 300000);
    QCOMPARE(indicator.text(), "速度:" + F::formatBytes(speed) + "/s");
    const QStringList lines{
        "总速度:" + F::formatBytes(speed) + "/s",
        "上传速度:" + F::formatBytes(after.upSpeed) + "/s",
        "下载速度:" + F::formatBytes(after.downSpeed) + "/s",
        "总流量:" + F::formatBytes(after.upTotal + after.downTotal),
        "上传流量:" + F::formatBytes(after.upTotal),
        "下载流量:" + F::formatBytes(after.downTotal),
    };
    QCOMPARE(indicator.toolTip().split('\n'), lines);
    // The minimum width follows the text, so a layout cannot cut it off.
    QCOMPARE(indicator.minimumWidth(), indicator.fontMetrics().horizontalAdvance(indicator.text()));
    indicator.resize(indicator.minimumWidth() + 10, 20);
    QVERIFY(yellowPixels(&indicator) > 0);
}

void tst_StatusIndicators::speedIndicatorTicksOnceStarted()
{
    KelvoAnalystUi_TcpSpeedIndicator indicator;
    // Long enough for a tick of a second to show, had the constructor started the timer.
    QTest::qWait(1200);
    QVERIFY(indicator.text().isEmpty());
    indicator.start();
    QTRY_VERIFY_WITH_TIMEOUT(indicator.text().startsWith(QStringLiteral("速度:")), kKelvoTestPatienceMs);
    QCOMPARE(indicator.toolTip().split('\n').size(), 6);
}

void tst_StatusIndicators::clockReadsTheFlaggedClock_data()
{
    QTest::addColumn<bool>("hkStock");
    QTest::addColumn<QString>("shown");
    QTest::newRow("HK-stock path: price clock") << true << "14:30";
    QTest::newRow("plain path: login clock") << false << "09:15";
}

void tst_StatusIndicators::clockReadsTheFlaggedClock()
{
    QFETCH(bool, hkStock);
    QFETCH(QString, shown);

    const QString path = m_dir.filePath("Configs.xml");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes are plain ASCII, so they fit the declared encoding as they are.
    file.write("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<allConfigs><sysInfo><pinyin>t</pinyin>"
               "</sysInfo></allConfigs>");
    file.close();
    // The clock widget is handed neither this object nor the two time sources; it finds them by
    // itself, so all three must outlive its use below.
    KelvoAnalyst_ConfigHelper config(path);
    config.setFlag(F_USE_HKSTOCK_INTERFACE, hkStock);

    KelvoAnalyst_ServerTimeSyncLogin login;
    KelvoAnalyst_ServerTimeSyncPrice price;
    const QDate day(2026, 3, 2);
    // The two sources get different times, so the text shows which one was read.
    login.setServerTime(QDateTime(day, QTime(9, 15, 0)));
    price.setServerTime(QDateTime(day, QTime(14, 30, 0)));

    KelvoAnalystUi_TimeWidget clock;
    clock.resize(100, 20);
    // Leaves up to nine seconds between setting the time and reading it: 14:30:07 passes, 14:30:10
    // does not.
    QVERIFY(clock.timeText().startsWith(shown + ":0"));
    QCOMPARE(clock.timeText().size(), 8);
    QVERIFY(yellowPixels(&clock) > 0);
}

// The objects of the case before were locals and are gone, so the widget has no time to show and
// must cope with that.
void tst_StatusIndicators::clockWithoutInstanceDrawsNothing()
{
    KelvoAnalystUi_TimeWidget clock;
    clock.resize(100, 20);
    QVERIFY(clock.timeText().isEmpty());
    QCOMPARE(yellowPixels(&clock), 0);
}

// Real widgets need a QApplication, which this main creates.
QTEST_MAIN(tst_StatusIndicators)
#include "tst_StatusIndicators.moc"
