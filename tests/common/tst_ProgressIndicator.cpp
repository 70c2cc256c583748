/*
 * Tests the spinner widget QProgressIndicator, and the KelvoAnalystUi_HelperPi that paints a wheel
 * over another widget. Drawing is checked by grabbing the widget into an image and sampling
 * pixels; timing is checked through the timers registered with the event dispatcher and through
 * event filters that count timer and paint events. The tests keep two states apart: being
 * animated, which lasts from start to stop, and having a live timer, which by default also needs
 * the wheel to be visible.
 */
#include "KelvoAnalystUi_HelperPi.h"
#include "KelvoTest_WaitFor.h"
#include "QProgressIndicator.h"

#include <QAbstractEventDispatcher>
#include <QImage>
#include <QtTest>

// The busy spinner widget: where it draws its spokes, how it starts, stops
// and changes its pace; and that no busy wheel ticks while out of sight.
class tst_ProgressIndicator : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void leadingSpokeWhereTheGeometrySays_data();
    void leadingSpokeWhereTheGeometrySays();
    void stoppedWheelDrawsNothingUnlessAsked();
    void ticksStepThirtyDegrees();
    void startOnRunningWheelKeepsAngleAndTimer();
    void delaySetWhileStoppedAppliesAtNextStart();
    void delaySetWhileRunningRestartsTimerKeepingAngle();
    void stopRunningWheelRepaints();
    void stopStoppedWheelDoesNothing();
    void wheelTicksOnlyWhileVisible_data();
    void wheelTicksOnlyWhileVisible();
    void wheelAskedToTickWhileHiddenKeepsItsTimer();
};

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // The widget is only watched, not owned. Events delivered before this point are not counted,
    // so where a test creates the counter decides what it measures.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the widget still paints.
        return false;
    }
};

// Counts the timer events an object receives.
class TickCounter : public QObject
{
public:
    // Counts events from whichever timers the object owns, so it must watch the object that holds
    // the timer, which need not be the widget that is painted.
    explicit TickCounter(QObject* object) { object->installEventFilter(this); }
    int ticks = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++ticks;
        return false;
    }
};

// Whether the wheel is a widget of its own or is painted by the helper over a plain one. Test rows
// carry it as an int.
enum WheelKind { WheelWidget, PaintedOverWidget };

// Asks the dispatcher of the calling thread, so a test sees the real timers with their ids and
// intervals and need not rely on what the wheel reports about itself.
QList<QAbstractEventDispatcher::TimerInfo> timers(QObject* object)
{
    return QAbstractEventDispatcher::instance()->registeredTimers(object);
}

// Shown and running, with the leading spoke away from 0 degrees and a timer
// that will not tick again during the test.
void turnAwayFromUp(QProgressIndicator& wheel)
{
    // The wheel has to be visible first, since by default it has no timer while hidden.
    wheel.show();
    wheel.setAnimationDelay(10);
    wheel.startAnimation();
    QTRY_VERIFY_WITH_TIMEOUT(wheel.angle() != 0, kKelvoTestPatienceMs);
    // Changing the delay of a running wheel replaces its timer. At 100 seconds the next tick lies
    // far beyond the test, so the angle stays put.
    wheel.setAnimationDelay(100000);
}

// Grey runs from 0 for black to 255 for white; below 80 only a strongly drawn black spoke counts,
// not a faint one or the white background.
bool isDark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 80;
}

} // namespace

void tst_ProgressIndicator::defaults()
{
    QProgressIndicator wheel;
    QCOMPARE(wheel.animationDelay(), 40);
    QCOMPARE(wheel.color(), QColor(Qt::white));
    QVERIFY(!wheel.isAnimated());
    QVERIFY(!wheel.isDisplayedWhenStopped());
    QCOMPARE(wheel.sizeHint(), QSize(50, 50));
    QCOMPARE(wheel.heightForWidth(37), 37);
    QCOMPARE(wheel.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(wheel.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(wheel.focusPolicy(), Qt::NoFocus);
    // The delay is also reachable as a Qt property under a shorter name, and setProperty returns
    // true only for a declared property.
    QCOMPARE(wheel.property("delay").toInt(), 40);
    QVERIFY(wheel.setProperty("color", QColor(Qt::red)));
    QCOMPARE(wheel.color(), QColor(Qt::red));
}

void tst_ProgressIndicator::leadingSpokeWhereTheGeometrySays_data()
{
    // The spoke is given relative to the centre, with negative y pointing up. The centre is (side
    // - 1) / 2 rounded down, so 65 and 66 pixels share 32 while 64 has 31.
    QTest::addColumn<int>("side");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QRect>("spoke");

    QTest::newRow("50 px") << 50 << QPoint(24, 24) << QRect(-1, -16, 3, 10);
    QTest::newRow("64 px: wide spokes") << 64 << QPoint(31, 31) << QRect(-2, -21, 4, 13);
    QTest::newRow("65 px: spokes of 64, other centre") << 65 << QPoint(32, 32) << QRect(-2, -21, 4, 13);
    QTest::newRow("66 px: narrow spokes") << 66 << QPoint(32, 32) << QRect(-1, -22, 3, 13);
    QTest::newRow("100 px") << 100 << QPoint(49, 49) << QRect(-2, -34, 4, 21);
}

void tst_ProgressIndicator::leadingSpokeWhereTheGeometrySays()
{
    QFETCH(int, side);
    QFETCH(QPoint, centre);
    QFETCH(QRect, spoke);

    QProgressIndicator wheel;
    wheel.resize(side, side);
    // The default colour is white and would not show on the white background set below.
    wheel.setColor(Qt::black);
    // A wheel that was never started draws nothing without this.
    wheel.setDisplayedWhenStopped(true);
    wheel.setStyleSheet(QStringLiteral("background: white"));
    const QImage image = wheel.grab().toImage();
    // Never started: the leading spoke points straight up, fully opaque.
    const QRect up = spoke.translated(centre);
    // For 50 pixels the spoke covers x 23 to 25 and y 8 to 17. Samples at y 9 and 16 must be dark;
    // those at y 6 and 19, and at x 21 and 27, must not. The gap of one or two pixels from each
    // edge leaves room for smoothing.
    QVERIFY(isDark(image, centre.x(), up.top() + 1));
    QVERIFY(isDark(image, centre.x(), up.bottom() - 1));
    QVERIFY(!isDark(image, centre.x(), up.top() - 2));
    QVERIFY(!isDark(image, centre.x(), up.bottom() + 2));
    QVERIFY(!isDark(image, up.left() - 2, up.center().y()));
    QVERIFY(!isDark(image, up.right() + 2, up.center().y()));
    // The spoke behind it (30 degrees counter-clockwise) is fainter but there.
    const QPoint behind = QTransform().rotate(-30).map(QPoint(0, up.center().y() - centre.y())) + centre;
    const int grey = qGray(image.pixel(behind));
    QVERIFY2(grey > 5 && grey < 250, QByteArray::number(grey).constData());
}

void tst_ProgressIndicator::stoppedWheelDrawsNothingUnlessAsked()
{
    QProgressIndicator wheel;
    wheel.resize(50, 50);
    wheel.setColor(Qt::black);
    wheel.setStyleSheet(QStringLiteral("background: white"));
    QImage image = wheel.grab().toImage();
    // This point, 11 above the centre, lies within the leading spoke of a 50 pixel wheel.
    QVERIFY(!isDark(image, 24, 24 - 11));
    // Starting is enough to make the wheel draw, even though it is never shown here.
    wheel.startAnimation();
    image = wheel.grab().toImage();
    QVERIFY(isDark(image, 24, 24 - 11));
}

void tst_ProgressIndicator::ticksStepThirtyDegrees()
{
    QProgressIndicator wheel;
    wheel.show();
    wheel.setAnimationDelay(5);
    wheel.startAnimation();
    // No event has been processed since the start, so no tick can have moved the angle yet.
    QCOMPARE(wheel.angle(), 0);
    // The angle is sampled between waits, not at each tick, so 330 may be missed on one round and
    // seen on a later one.
    QTRY_COMPARE_WITH_TIMEOUT(wheel.angle(), 330, kKelvoTestPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(wheel.angle(), 0, kKelvoTestPatienceMs);
    QCOMPARE(wheel.angle() % 30, 0);
}

void tst_ProgressIndicator::startOnRunningWheelKeepsAngleAndTimer()
{
    QProgressIndicator wheel;
    turnAwayFromUp(wheel);
    const int angle = wheel.angle();
    QCOMPARE(timers(&wheel).size(), 1);
    const int id = timers(&wheel).first().timerId;
    wheel.startAnimation();
    QCOMPARE(wheel.angle(), angle);
    QCOMPARE(timers(&wheel).size(), 1);
    // The same id shows that the running timer was left alone and not replaced by a new one.
    QCOMPARE(timers(&wheel).first().timerId, id);
}

void tst_ProgressIndicator::delaySetWhileStoppedAppliesAtNextStart()
{
    QProgressIndicator wheel;
    wheel.setAnimationDelay(120);
    // While stopped, the new delay is only remembered; no timer may appear.
    QVERIFY(timers(&wheel).isEmpty());
    QVERIFY(!wheel.isAnimated());
    wheel.show();
    wheel.startAnimation();
    QCOMPARE(timers(&wheel).size(), 1);
    QCOMPARE(timers(&wheel).first().interval, 120);
}

void tst_ProgressIndicator::delaySetWhileRunningRestartsTimerKeepingAngle()
{
    QProgressIndicator wheel;
    turnAwayFromUp(wheel);
    const int angle = wheel.angle();
    // The helper has already changed the delay from 10 to 100000 on a running wheel. One timer
    // with the new interval shows that the old one is gone.
    QCOMPARE(timers(&wheel).size(), 1);
    QCOMPARE(timers(&wheel).first().interval, 100000);
    QCOMPARE(wheel.angle(), angle);
    QVERIFY(wheel.isAnimated());
}

void tst_ProgressIndicator::stopRunningWheelRepaints()
{
    QProgressIndicator wheel;
    // So long a delay keeps ticks from causing paints of their own.
    wheel.setAnimationDelay(100000);
    wheel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wheel, kKelvoTestPatienceMs));
    wheel.startAnimation();
    PaintCounter counter(&wheel);
    wheel.stopAnimation();
    QVERIFY(!wheel.isAnimated());
    QVERIFY(timers(&wheel).isEmpty());
    // Updates requested before the event loop runs again are merged, so exactly one paint is due.
    QTRY_COMPARE_WITH_TIMEOUT(counter.paints, 1, kKelvoTestPatienceMs);
}

void tst_ProgressIndicator::stopStoppedWheelDoesNothing()
{
    QProgressIndicator wheel;
    wheel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wheel, kKelvoTestPatienceMs));
    // Lets paints that follow the window's appearance arrive before counting begins.
    QTest::qWait(20);
    PaintCounter counter(&wheel);
    wheel.stopAnimation();
    // Gives a repaint time to show up if stopping had wrongly asked for one.
    QTest::qWait(50);
    QCOMPARE(counter.paints, 0);
    QVERIFY(!wheel.isAnimated());
}

void tst_ProgressIndicator::wheelTicksOnlyWhileVisible_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("onChild");

    QTest::newRow("wheel widget, own window") << int(WheelWidget) << false;
    QTest::newRow("wheel widget, in a window") << int(WheelWidget) << true;
    QTest::newRow("painted over, own window") << int(PaintedOverWidget) << false;
    QTest::newRow("painted over, in a window") << int(PaintedOverWidget) << true;
}

// Started while hidden, shown, hidden again: the wheel keeps turning in
// name throughout, but its timer lives only while it can be seen.
void tst_ProgressIndicator::wheelTicksOnlyWhileVisible()
{
    QFETCH(int, kind);
    QFETCH(bool, onChild);

    QWidget window;
    window.resize(80, 80);
    QWidget* target = &window;
    if (onChild) {
        target = kind == WheelWidget ? new QProgressIndicator(&window) : new QWidget(&window);
        // The helper receives this name, not the pointer, so it must match the one passed to the
        // helper below.
        target->setObjectName(QStringLiteral("busy"));
        target->setGeometry(10, 10, 50, 50);
    }
    // Standing alone, the wheel widget is the window.
    QScopedPointer<QProgressIndicator> ownWheel(kind == WheelWidget && !onChild ? new QProgressIndicator : nullptr);
    if (ownWheel) {
        target = ownWheel.data();
        target->resize(50, 50);
    }
    // The cast holds because both ways of making a WheelWidget target create a QProgressIndicator.
    QProgressIndicator* wheel = kind == WheelWidget ? static_cast<QProgressIndicator*>(target) : nullptr;
    KelvoAnalystUi_HelperPi* helper = nullptr;
    if (wheel) {
        wheel->setAnimationDelay(5);
        wheel->startAnimation();
    } else {
        helper = new KelvoAnalystUi_HelperPi(&window, onChild ? QStringLiteral("busy") : QString());
        helper->start();
    }
    // Ticks are counted on the object that owns the timer, the wheel or the helper, while paints
    // are counted on the target widget.
    QObject* ticker = wheel ? static_cast<QObject*>(wheel) : helper;
    QWidget* shown = target->window();
    const auto animated = [&] { return wheel ? wheel->isAnimated() : helper->isAnimated(); };
    TickCounter ticks(ticker);
    PaintCounter paints(target);

    // Started but not yet shown: animated in name, with no timer.
    QVERIFY(animated());
    QVERIFY(timers(ticker).isEmpty());

    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown, kKelvoTestPatienceMs));
    QCOMPARE(timers(ticker).size(), 1);
    const int paintsAtShow = paints.paints;
    QTRY_VERIFY_WITH_TIMEOUT(ticks.ticks >= 2, kKelvoTestPatienceMs);
    // One further paint could still come from the window appearing, so at least two are required
    // as proof that ticks repaint.
    QTRY_VERIFY_WITH_TIMEOUT(paints.paints > paintsAtShow + 1, kKelvoTestPatienceMs);

    shown->hide();
    QVERIFY(animated());
    QVERIFY(timers(ticker).isEmpty());
    const int ticksHidden = ticks.ticks;
    const int paintsHidden = paints.paints;
    // Delivers whatever was still queued at the moment of hiding; neither a late tick nor a late
    // paint may come out of it.
    QCoreApplication::processEvents();
    QCOMPARE(ticks.ticks, ticksHidden);
    QCOMPARE(paints.paints, paintsHidden);
}

// Started hidden, shown, hidden again: the timer lives throughout.
void tst_ProgressIndicator::wheelAskedToTickWhileHiddenKeepsItsTimer()
{
    QProgressIndicator wheel;
    wheel.setTicksWhileHidden(true);
    wheel.setAnimationDelay(5);
    TickCounter ticks(&wheel);
    wheel.startAnimation();
    // The wheel has never been shown, yet its timer already exists.
    QCOMPARE(timers(&wheel).size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.ticks >= 2, kKelvoTestPatienceMs);

    wheel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wheel, kKelvoTestPatienceMs));
    wheel.hide();
    QCOMPARE(timers(&wheel).size(), 1);
    const int ticksHidden = ticks.ticks;
    // A registered timer is not enough; two more ticks show that it still fires after hiding.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.ticks >= ticksHidden + 2, kKelvoTestPatienceMs);

    // Asked to rest again while hidden: the timer goes at once.
    wheel.setTicksWhileHidden(false);
    QVERIFY(timers(&wheel).isEmpty());
    QVERIFY(wheel.isAnimated());
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(tst_ProgressIndicator)

#include "tst_ProgressIndicator.moc"
