#include "KelvoPlatform_WindowPlaces.h"
#include "KelvoTest_FramingWindowManager.h"
#include "KelvoTest_WaitFor.h"

#include <QWidget>
#include <QtTest>

// Frameless windows as the program's dialogs are, framed by a window manager
// that puts a window into a frame at the screen's corner before it places
// the frame (KelvoTest_FramingWindowManager), on a display of the test's own.
class tst_WindowPlaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void framedWindowsReadTheirPlace_data();
    void framedWindowsReadTheirPlace();
};

void tst_WindowPlaces::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "run on X (scripts/with-xvfb.sh)");
}

void tst_WindowPlaces::framedWindowsReadTheirPlace_data()
{
    // Whether the window manager holds the window in its frame at the
    // corner until the program has read the window's place there.
    QTest::addColumn<bool>("held");
    // Where the window manager places the frame, without a word to the
    // program; (-1, -1): where the window asked.
    QTest::addColumn<QPoint>("placedAt");
    QTest::newRow("placed as soon as framed") << false << QPoint(-1, -1);
    QTest::newRow("read while its frame stands at the corner") << true << QPoint(-1, -1);
    QTest::newRow("placed elsewhere by the window manager") << true << QPoint(120, 90);
}

void tst_WindowPlaces::framedWindowsReadTheirPlace()
{
    QFETCH(bool, held);
    QFETCH(QPoint, placedAt);
    KelvoTest_FramingWindowManager manager;
    QVERIFY2(manager.isManaging(), qPrintable(manager.errorString()));
    KelvoPlatform_WindowPlaces places;

    const QSize size(300, 200);
    const QPoint asked(400, 250);
    QWidget window(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    window.resize(size);
    // As the program's dialogs are: made, then moved as they are shown.
    const quint64 id = window.winId();
    window.move(asked);
    const QPoint place = placedAt == QPoint(-1, -1) ? asked : placedAt;
    if (held)
        manager.holdNextWindow();
    window.show();
    if (held) {
        QTRY_VERIFY_WITH_TIMEOUT(manager.isHeld(id), kKelvoTestPatienceMs);
        // The window's own move comes back while its frame stands at the
        // corner: Qt reads the corner.
        QTRY_COMPARE_WITH_TIMEOUT(window.geometry().topLeft(), QPoint(0, 0), kKelvoTestPatienceMs);
        manager.place(id, placedAt);
    }
    QTRY_COMPARE_WITH_TIMEOUT(manager.placeOnScreen(id), place, kKelvoTestPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(window.geometry().topLeft(), place, kKelvoTestPatienceMs);
    QCOMPARE(window.mapToGlobal(QPoint(0, 0)), place);
    QCOMPARE(window.size(), size);
}

QTEST_MAIN(tst_WindowPlaces)
#include "tst_WindowPlaces.moc"
