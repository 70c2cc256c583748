/*
 * Drives the window helpers on real widgets and checks what a user would see: positions, pixels,
 * window states and dialog results. Most helpers are created with new on a widget and then work on
 * it without further calls, so the tests keep no pointer unless they need one. Mouse input is made
 * by hand and delivered at once, while exposure, activation, turning and deferred deletion are
 * waited for with a common time limit. Painting is checked by grabbing a widget into an image and
 * reading single pixels.
 */
#include "KelvoAnalystUi_BringToFront.h"
#include "KelvoAnalystUi_HelperCenerShow.h"
#include "KelvoAnalystUi_HelperMover.h"
#include "KelvoAnalystUi_HelperPi.h"
#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoTest_WaitFor.h"

#include <QDialog>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

// Fills itself red, so it shows whether its own painting ran.
class RedWidget : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// Sends the event straight to the widget and returns after it was handled, so a test can compare
// positions on the next line. The local point stays as given while globalOffset shifts the global
// one, which plays a cursor that has moved on the screen. The global point is worked out from
// where the widget is now, so after a drag the next offset counts from the new position.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
               Qt::MouseButtons buttons, const QPoint& globalOffset = QPoint())
{
    const QPoint global = widget->mapToGlobal(local) + globalOffset;
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Gives the top left corner that centres size in reference, halves cut off by integer division.
// For a reference at (90, 70) of 600 by 400 and a size of 200 by 100 it is 90 + 400 / 2 = 290 and
// 70 + 300 / 2 = 220.
QPoint centredIn(const QRect& reference, const QSize& size)
{
    return QPoint(reference.x() + (reference.width() - size.width()) / 2,
                  reference.y() + (reference.height() - size.height()) / 2);
}

} // namespace

class tst_WindowHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot with the suffix _data first and then the slot of the same name once for
    // each row; the names in QFETCH must match the columns added there.
    void moverDrags_data();
    void moverDrags();
    void moverStopsOnRelease();

    void cenerShowCentresOverVisibleMainWindowOnce();
    void cenerShowCentresOnScreen_data();
    void cenerShowCentresOnScreen();

    void piPaintsOverTargetOnlyWhileTurning();
    void piTurns();
    void piOverParentWhenNameEmpty();
    void piWithoutSuchChildStaysInert();

    void selfDialogDecorates_data();
    void selfDialogDecorates();
    void selfDialogCloseButtonEndsExecWithZero();
    void selfDialogPaintsHeadBodyAndOutline();
    void selfDialogDragsByHeadBandOnly_data();
    void selfDialogDragsByHeadBandOnly();

    void bringToFrontShowsRestoresActivates_data();
    void bringToFrontShowsRestoresActivates();
};

void tst_WindowHelpers::moverDrags_data()
{
    QTest::addColumn<int>("dragHeight");
    QTest::addColumn<int>("pressY");
    QTest::addColumn<int>("pressButtons");
    QTest::addColumn<int>("moveButtons");
    QTest::addColumn<bool>("moves");

    const int left = Qt::LeftButton;
    const int both = Qt::LeftButton | Qt::RightButton;
    // The height is an exclusive limit: with 30 the rows 0 to 29 start a drag and row 30 does not.
    // Zero and -1 lift the limit, which the press at y 250 shows.
    QTest::newRow("height 30, press at y 29") << 30 << 29 << left << left << true;
    QTest::newRow("height 30, press at y 30") << 30 << 30 << left << left << false;
    QTest::newRow("height -1, press anywhere") << -1 << 250 << left << left << true;
    QTest::newRow("height 0 counts as anywhere") << 0 << 250 << left << left << true;
    QTest::newRow("press with left and right") << 30 << 5 << both << both << false;
    QTest::newRow("move with left and right") << 30 << 5 << left << both << false;
    QTest::newRow("press with the right button") << 30 << 5 << int(Qt::RightButton) << left << false;
}

void tst_WindowHelpers::moverDrags()
{
    QFETCH(int, dragHeight);
    QFETCH(int, pressY);
    QFETCH(int, pressButtons);
    QFETCH(int, moveButtons);
    QFETCH(bool, moves);

    QWidget window;
    window.setGeometry(100, 100, 300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    auto* mover = new KelvoAnalystUi_HelperMover(&window, dragHeight);
    QCOMPARE(mover->parent(), &window);

    const QPoint start = window.pos();
    const QPoint press(40, pressY);
    const auto pressed = Qt::MouseButtons(pressButtons);
    const auto held = Qt::MouseButtons(moveButtons);
    // The press names the left button in each row and only the set of held buttons varies. The
    // helper must therefore look at the whole set: left and right together do not start a drag.
    sendMouse(&window, QEvent::MouseButtonPress, press, Qt::LeftButton, pressed);
    sendMouse(&window, QEvent::MouseMove, press, Qt::NoButton, held, QPoint(15, 7));
    QCOMPARE(window.pos(), moves ? start + QPoint(15, 7) : start);
}

void tst_WindowHelpers::moverStopsOnRelease()
{
    QWidget window;
    window.setGeometry(100, 100, 300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    new KelvoAnalystUi_HelperMover(&window, -1);

    const QPoint start = window.pos();
    sendMouse(&window, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&window, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::LeftButton, QPoint(5, 5));
    // Both moves add (5, 5), since the second global point is taken from the window already moved
    // by the first. The sum is the (10, 10) compared next.
    sendMouse(&window, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::LeftButton, QPoint(5, 5));
    QCOMPARE(window.pos(), start + QPoint(10, 10));
    sendMouse(&window, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
    // The left button is still reported as held here, so only the release before it can have ended
    // the drag.
    sendMouse(&window, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::LeftButton, QPoint(30, 30));
    QCOMPARE(window.pos(), start + QPoint(10, 10));
}

void tst_WindowHelpers::cenerShowCentresOverVisibleMainWindowOnce()
{
    QMainWindow mainWindow;
    mainWindow.setGeometry(90, 70, 600, 400);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow, kKelvoTestPatienceMs));

    QDialog dialog;
    dialog.resize(200, 100);
    // The guarded pointer turns null when the helper is deleted, which is how the test notices
    // that it removed itself.
    QPointer<KelvoAnalystUi_HelperCenerShow> helper = new KelvoAnalystUi_HelperCenerShow(&dialog);
    dialog.show();
    QCOMPARE(dialog.pos(), centredIn(mainWindow.geometry(), dialog.size()));
    // The fixed numbers back up the line above, where the test's own centring could be wrong in
    // the same way as the helper's.
    QCOMPARE(dialog.pos(), QPoint(290, 220));

    // Used once: it is gone, and the next show leaves the dialog in place.
    QTRY_VERIFY_WITH_TIMEOUT(helper.isNull(), kKelvoTestPatienceMs);
    dialog.hide();
    dialog.move(10, 20);
    dialog.show();
    QCOMPARE(dialog.pos(), QPoint(10, 20));
}

void tst_WindowHelpers::cenerShowCentresOnScreen_data()
{
    QTest::addColumn<bool>("withMainWindow");
    QTest::addColumn<bool>("targetIsMainWindow");
    // A row whose target is the main window must also create one, or the target would be null.
    QTest::newRow("no main window") << false << false;
    QTest::newRow("main window hidden") << true << false;
    QTest::newRow("the main window itself") << true << true;
}

void tst_WindowHelpers::cenerShowCentresOnScreen()
{
    QFETCH(bool, withMainWindow);
    QFETCH(bool, targetIsMainWindow);

    QScopedPointer<QMainWindow> mainWindow(withMainWindow ? new QMainWindow : nullptr);
    // This geometry is what a wrong choice would centre on: a 240 by 120 target would land at (5 +
    // 30, 5 + 40) = (35, 45) and not at the centre of the screen. In the second row the main
    // window exists but is not shown, so it must not count.
    if (mainWindow)
        mainWindow->setGeometry(5, 5, 300, 200);
    QDialog dialog;
    QWidget* target = targetIsMainWindow ? static_cast<QWidget*>(mainWindow.data()) : &dialog;
    target->resize(240, 120);
    target->move(1, 1);
    new KelvoAnalystUi_HelperCenerShow(target);
    target->show();

    const QRect screen = QGuiApplication::screens().first()->availableGeometry();
    QCOMPARE(target->pos(), centredIn(screen, QSize(240, 120)));
}

void tst_WindowHelpers::piPaintsOverTargetOnlyWhileTurning()
{
    QWidget window;
    window.resize(120, 80);
    auto* busy = new RedWidget(&window);
    busy->setObjectName("busy");
    busy->setGeometry(10, 10, 50, 50);
    auto* pi = new KelvoAnalystUi_HelperPi(&window, "busy");
    QCOMPARE(pi->parent(), busy);

    // The leading spoke points up at first: (24, 12) lies on it.
    QCOMPARE(busy->grab().toImage().pixelColor(24, 12), QColor(Qt::red));
    pi->start();
    QVERIFY(pi->isAnimated());
    const QImage turning = busy->grab().toImage();
    QCOMPARE(turning.pixelColor(24, 12), QColor(Qt::black));
    // The corner lies away from the leading spoke, so the widget's own red has to be gone there
    // too and not merely be drawn over by the spoke.
    QVERIFY(turning.pixelColor(2, 2) != QColor(Qt::red));
    pi->stop();
    QVERIFY(!pi->isAnimated());
    QCOMPARE(busy->grab().toImage().pixelColor(24, 12), QColor(Qt::red));
}

void tst_WindowHelpers::piTurns()
{
    RedWidget busy;
    busy.resize(50, 50);
    busy.show();
    auto* pi = new KelvoAnalystUi_HelperPi(&busy, QString());
    pi->start();
    const QImage first = busy.grab().toImage();
    // The macro runs the event loop between its tries, which lets the helper's timer fire; a plain
    // loop of grabs would see the same image again and again.
    QTRY_VERIFY_WITH_TIMEOUT(busy.grab().toImage() != first, kKelvoTestPatienceMs);
    // A second start keeps turning from where it is, with one timer.
    pi->start();
    QVERIFY(pi->isAnimated());
}

void tst_WindowHelpers::piOverParentWhenNameEmpty()
{
    RedWidget busy;
    busy.resize(50, 50);
    auto* pi = new KelvoAnalystUi_HelperPi(&busy, QString());
    QCOMPARE(pi->parent(), &busy);
    pi->start();
    QCOMPARE(busy.grab().toImage().pixelColor(24, 12), QColor(Qt::black));
}

// A name that matches no child leaves the helper on the widget it was given, but start must then
// have no effect: the widget keeps its own red. The closing stop, with nothing turning, must pass
// quietly as well.
void tst_WindowHelpers::piWithoutSuchChildStaysInert()
{
    RedWidget window;
    window.resize(50, 50);
    auto* pi = new KelvoAnalystUi_HelperPi(&window, "missing");
    QCOMPARE(pi->parent(), &window);
    pi->start();
    QVERIFY(!pi->isAnimated());
    QCOMPARE(window.grab().toImage().pixelColor(24, 12), QColor(Qt::red));
    pi->stop();
}

void tst_WindowHelpers::selfDialogDecorates_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("buttonX");
    // The button is 30 wide and sits at the right edge: 400 - 30 = 370 and 254 - 30 = 224.
    QTest::newRow("400 wide") << 400 << 370;
    QTest::newRow("254 wide") << 254 << 224;
}

void tst_WindowHelpers::selfDialogDecorates()
{
    QFETCH(int, width);
    QFETCH(int, buttonX);

    QDialog dialog;
    auto* helper = new KelvoAnalystUi_HelperSelfDialog(&dialog);
    QCOMPARE(helper->parent(), &dialog);
    // The flags are compared as one whole value, so a flag added and a flag lost both fail.
    QCOMPARE(int(dialog.windowFlags()), 0x803);

    auto* close = dialog.findChild<QPushButton*>("mCloseBtn");
    QVERIFY(close);
    QCOMPARE(close->size(), QSize(30, 30));
    QCOMPARE(close->focusPolicy(), Qt::NoFocus);
    QVERIFY(close->isFlat());

    dialog.resize(width, 150);
    // A hidden widget gets its resize event when it is shown, so the button's place is checked
    // after this call. The later resize, of a visible dialog, must carry the button along at once.
    dialog.show();
    QCOMPARE(close->pos(), QPoint(buttonX, 0));
    dialog.resize(width + 50, 150);
    QCOMPARE(close->pos(), QPoint(buttonX + 50, 0));
}

void tst_WindowHelpers::selfDialogCloseButtonEndsExecWithZero()
{
    QDialog dialog;
    new KelvoAnalystUi_HelperSelfDialog(&dialog);
    dialog.resize(400, 150);
    auto* close = dialog.findChild<QPushButton*>("mCloseBtn");
    QVERIFY(close);

    bool clicked = false;
    // exec blocks, so the click has to be queued beforehand; it fires once the dialog's own event
    // loop runs.
    QTimer::singleShot(0, close, [&] {
        clicked = true;
        close->click();
    });
    // Should the click not end the dialog, this one would, with 1.
    QTimer::singleShot(3000, &dialog, &QDialog::accept);
    QCOMPARE(dialog.exec(), 0);
    QVERIFY(clicked);
}

void tst_WindowHelpers::selfDialogPaintsHeadBodyAndOutline()
{
    QDialog dialog;
    new KelvoAnalystUi_HelperSelfDialog(&dialog);
    dialog.resize(400, 200);
    const QImage head(":/res/head_bg.png");
    QCOMPARE(head.height(), 30);

    const QImage shot = dialog.grab().toImage();
    // Right of the title image the head band shows as it is (it is 400 wide).
    QCOMPARE(shot.pixelColor(300, 15), head.pixelColor(300, 15));
    // Left edge, bottom right corner and top edge. At 400 by 200 the last pixel is (399, 199), and
    // the top one shows that the outline is drawn over the head band.
    QCOMPARE(shot.pixelColor(0, 100), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(399, 199), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(200, 0), QColor(Qt::black));
    // The body runs from nearly white below the head to rgb(202, 202, 202).
    const QColor top = shot.pixelColor(200, 31);
    const QColor bottom = shot.pixelColor(200, 197);
    QVERIFY2(top.red() > 240 && top.red() < 255, qPrintable(top.name()));
    QVERIFY2(bottom.red() >= 202 && bottom.red() < 206, qPrintable(bottom.name()));
}

void tst_WindowHelpers::selfDialogDragsByHeadBandOnly_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("moves");
    QTest::newRow("y 29, in the head band") << 29 << true;
    QTest::newRow("y 30, below it") << 30 << false;
}

void tst_WindowHelpers::selfDialogDragsByHeadBandOnly()
{
    QFETCH(int, pressY);
    QFETCH(bool, moves);

    QDialog dialog;
    new KelvoAnalystUi_HelperSelfDialog(&dialog);
    dialog.setGeometry(50, 50, 300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kKelvoTestPatienceMs));
    const QPoint start = dialog.pos();
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(100, pressY), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&dialog, QEvent::MouseMove, QPoint(100, pressY), Qt::NoButton, Qt::LeftButton, QPoint(-8, 12));
    QCOMPARE(dialog.pos(), moves ? start + QPoint(-8, 12) : start);
}

void tst_WindowHelpers::bringToFrontShowsRestoresActivates_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("maximizedAfter");
    // -1 leaves the window unshown; the other values are the state it is given before it is first
    // shown.
    QTest::newRow("hidden") << -1 << false;
    QTest::newRow("minimized") << int(Qt::WindowMinimized) << false;
    QTest::newRow("maximized stays maximized") << int(Qt::WindowMaximized) << true;
    // Restoring must drop the minimized flag alone, since clearing the whole state would lose the
    // maximized one.
    QTest::newRow("minimized from maximized") << int(Qt::WindowMinimized | Qt::WindowMaximized) << true;
}

void tst_WindowHelpers::bringToFrontShowsRestoresActivates()
{
    QFETCH(int, before);
    QFETCH(bool, maximizedAfter);

    QWidget other;
    other.show();
    QWidget window;
    window.resize(200, 100);
    if (before >= 0) {
        window.setWindowState(Qt::WindowStates(before));
        window.show();
    }
    // Another window is made active first, so that the activation checked at the end must come
    // from the call under test. Activation goes through the window system and arrives later, so it
    // is polled for, while visibility and state are checked directly.
    other.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), kKelvoTestPatienceMs);

    bringToFront(&window);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QCOMPARE(window.isMaximized(), maximizedAfter);
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), kKelvoTestPatienceMs);
}

QTEST_MAIN(tst_WindowHelpers)
#include "tst_WindowHelpers.moc"
