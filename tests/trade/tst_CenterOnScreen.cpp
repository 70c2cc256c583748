/*
 * Checks the centring arithmetic on given rectangles, including screens away from the origin, and
 * then the function that moves a real widget on its own screen.
 */
#include "CenterOnScreen.h"

#include <QScreen>
#include <QWidget>
#include <QtTest>

class tst_CenterOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void centeredOnScreen_data();
    void centeredOnScreen();
    void movesTheWidgetOnItsScreen();
};

void tst_CenterOnScreen::centeredOnScreen_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("expected");

    // The offset is the screen's corner plus half the spare room: (1920 - 800) / 2 = 560 and (1080
    // - 600) / 2 = 240. For an oversized window the spare room is negative, so x is 100 - 100 = 0
    // and y is -50.
    QTest::newRow("first screen") << QRect(0, 0, 1920, 1080) << QSize(800, 600) << QPoint(560, 240);
    QTest::newRow("second screen to the right") << QRect(1920, 0, 1280, 1024) << QSize(400, 300) << QPoint(2360, 362);
    QTest::newRow("screen above and left") << QRect(-1280, -200, 1280, 1024) << QSize(400, 300) << QPoint(-840, 162);
    QTest::newRow("odd remainders truncate") << QRect(0, 0, 101, 101) << QSize(10, 10) << QPoint(45, 45);
    QTest::newRow("window larger than the screen") << QRect(100, 0, 800, 600) << QSize(1000, 700) << QPoint(0, -50);
}

void tst_CenterOnScreen::centeredOnScreen()
{
    QFETCH(QRect, screen);
    QFETCH(QSize, window);
    QFETCH(QPoint, expected);

    // The leading :: is needed, because inside the class the test method of the same name hides
    // the function.
    QCOMPARE(::centeredOnScreen(screen, window), expected);
}

void tst_CenterOnScreen::movesTheWidgetOnItsScreen()
{
    QWidget widget;
    widget.resize(200, 100);
    widget.move(3, 4);
    centerOnScreen(&widget);
    const QRect screen = widget.screen()->geometry();
    QVERIFY(screen.width() > 200 && screen.height() > 100);
    QCOMPARE(widget.pos(), QPoint(screen.x() + (screen.width() - 200) / 2, screen.y() + (screen.height() - 100) / 2));

    // A null widget must be accepted; the case passes if the call returns.
    centerOnScreen(nullptr);
}

QTEST_MAIN(tst_CenterOnScreen)
#include "tst_CenterOnScreen.moc"
