/*
 * Checks two free functions for a window frame: one maps a point to a resize, caption or client
 * zone, the other picks the image of the maximize button. Each has a _data slot whose rows QtTest
 * feeds one by one to the slot of the same name. The zone rows share one fixed geometry, so their
 * points make sense only against those constants. The tests run without an application object or a
 * window.
 */
#include "KelvoAnalystUi_FrameZones.h"

#include <QtTest>

using namespace KelvoAnalystUi_FrameZones;

// QTest::addColumn and QFETCH carry a Zone through QVariant, which needs it declared as a
// metatype.
Q_DECLARE_METATYPE(KelvoAnalystUi_FrameZones::Zone)

namespace {

// An 800 x 600 window whose head spans the width inside the 2-pixel side
// margins, 26 rows high, with a visible close button at its right end.
const QSize kSize(800, 600);
const QRect kHead(2, 0, 796, 26);
// The button covers x 772 to 797 and so ends on the head's last column, 2 + 796 - 1 = 797.
const QRect kClose(772, 0, 26, 26);

} // namespace

class tst_FrameZones : public QObject
{
    Q_OBJECT

private slots:
    void hitZone_data();
    void hitZone();
    void maxButtonImage_data();
    void maxButtonImage();
};

void tst_FrameZones::hitZone_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<Zone>("zone");

    QTest::newRow("top-left corner") << QPoint(0, 0) << false << TopLeft;
    // The resize border is 4 pixels deep: (3, 3) is still corner, while (4, 4) in a later row is
    // already caption.
    QTest::newRow("last pixel of the top-left cell") << QPoint(3, 3) << false << TopLeft;
    QTest::newRow("left border") << QPoint(2, 300) << false << Left;
    QTest::newRow("right border") << QPoint(797, 300) << false << Right;
    QTest::newRow("top border") << QPoint(400, 1) << false << Top;
    QTest::newRow("bottom border") << QPoint(400, 598) << false << Bottom;
    QTest::newRow("top-right corner") << QPoint(796, 2) << false << TopRight;
    QTest::newRow("bottom-left corner") << QPoint(0, 599) << false << BottomLeft;
    QTest::newRow("bottom-right corner") << QPoint(799, 599) << false << BottomRight;
    QTest::newRow("first inner pixel of the head") << QPoint(4, 4) << false << Caption;
    QTest::newRow("caption") << QPoint(400, 10) << false << Caption;
    QTest::newRow("over the close button") << QPoint(785, 10) << false << Client;
    QTest::newRow("below the head") << QPoint(400, 26) << false << Client;
    QTest::newRow("page area") << QPoint(400, 300) << false << Client;
    QTest::newRow("maximized left edge") << QPoint(0, 300) << true << Client;
    QTest::newRow("maximized top edge in the head") << QPoint(400, 0) << true << Caption;
    // Maximized windows have no resize zones, and x = 0 lies left of the head, which starts at x =
    // 2, so Client remains.
    QTest::newRow("maximized corner beside the head") << QPoint(0, 0) << true << Client;
    QTest::newRow("maximized bottom-right") << QPoint(799, 599) << true << Client;
}

void tst_FrameZones::hitZone()
{
    QFETCH(QPoint, point);
    QFETCH(bool, maximized);
    QFETCH(Zone, zone);
    QCOMPARE(KelvoAnalystUi_FrameZones::hitZone(point, kSize, maximized, kHead, {kClose}), zone);
}

void tst_FrameZones::maxButtonImage_data()
{
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QString>("image");
    QTest::newRow("hover, maximized") << true << true << ":/res/t_normalize_h.png";
    QTest::newRow("hover, normal") << true << false << ":/res/t_max_h.png";
    QTest::newRow("away, maximized") << false << true << ":/res/t_normalize_n.png";
    QTest::newRow("away, normal") << false << false << ":/res/t_max_n.png";
}

void tst_FrameZones::maxButtonImage()
{
    QFETCH(bool, hover);
    QFETCH(bool, maximized);
    QFETCH(QString, image);
    QCOMPARE(KelvoAnalystUi_FrameZones::maxButtonImage(hover, maximized), image);
}

QTEST_APPLESS_MAIN(tst_FrameZones)
#include "tst_FrameZones.moc"
