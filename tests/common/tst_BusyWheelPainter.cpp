/*
 * Checks how BusyWheelPainter lays out and paints its wheel, without needing a window. One test
 * compares the centre, spoke rectangle and corner radius worked out for several area sizes; the
 * other paints on a transparent 50 x 50 image and reads the alpha of chosen pixels. Qt Test runs
 * each test method once per row filled in by its _data method, and QFETCH picks up the columns by
 * name.
 */
#include "BusyWheelPainter.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

class tst_BusyWheelPainter : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void leadingSpokeOpaqueFollowersFainter_data();
    void leadingSpokeOpaqueFollowersFainter();
};

void tst_BusyWheelPainter::geometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QRect>("spoke");
    QTest::addColumn<double>("cornerRadius");

    QTest::newRow("50 x 50") << QSize(50, 50) << QPoint(24, 24) << QRect(-1, -16, 3, 10) << 1.8228;
    QTest::newRow("100 x 100: narrow spokes") << QSize(100, 100) << QPoint(49, 49) << QRect(-2, -34, 4, 21) << 2.44559;
    // r 32 still gets the wide factor 0.35, r 33 the narrow 0.23.
    QTest::newRow("64 x 64: wide factor") << QSize(64, 64) << QPoint(31, 31) << QRect(-2, -21, 4, 13) << 2.35445;
    QTest::newRow("66 x 66: narrow factor") << QSize(66, 66) << QPoint(32, 32) << QRect(-1, -22, 3, 13) << 1.59712;
    // Half the side in whole numbers sizes the spokes, 65 / 2 = 32 just as for 64, while the
    // centre moves: (65 - 1) / 2 = 32 against (64 - 1) / 2 = 31.
    QTest::newRow("65 x 65: spokes of 64, other centre")
        << QSize(65, 65) << QPoint(32, 32) << QRect(-2, -21, 4, 13) << 2.35445;
    QTest::newRow("wide area: the shorter side counts")
        << QSize(200, 50) << QPoint(99, 24) << QRect(-1, -16, 3, 10) << 1.8228;
}

void tst_BusyWheelPainter::geometry()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, centre);
    QFETCH(QRect, spoke);
    QFETCH(double, cornerRadius);

    const BusyWheelPainter::Geometry g = BusyWheelPainter::geometry(size, 0.7);
    QCOMPARE(g.centre, centre);
    QCOMPARE(g.spoke, spoke);
    // The expected radii are rounded to about six digits, so an exact comparison would fail.
    QVERIFY2(qAbs(g.cornerRadius - cornerRadius) < 1e-4, qPrintable(QString::number(g.cornerRadius, 'g', 8)));
}

void tst_BusyWheelPainter::leadingSpokeOpaqueFollowersFainter_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<QPoint>("leading");
    QTest::addColumn<QPoint>("follower");

    // In a 50 x 50 area the spoke tips sit about 12 pixels from the centre.
    QTest::newRow("angle 0: up leads, up-left follows") << 0 << QPoint(24, 12) << QPoint(18, 14);
    QTest::newRow("angle 90: right leads, up-right follows") << 90 << QPoint(35, 24) << QPoint(33, 18);
}

void tst_BusyWheelPainter::leadingSpokeOpaqueFollowersFainter()
{
    QFETCH(int, angle);
    QFETCH(QPoint, leading);
    QFETCH(QPoint, follower);

    QImage image(50, 50, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    BusyWheelPainter::paint(painter, image.size(), angle, Qt::black, 0.7);
    painter.end();

    QCOMPARE(image.pixelColor(leading).alpha(), 255);
    const int followerAlpha = image.pixelColor(follower).alpha();
    // The ground is transparent, so alpha shows what was painted: 255 would be a follower as
    // strong as the leader, 0 a spoke that missed this pixel.
    QVERIFY2(followerAlpha > 200 && followerAlpha < 255, qPrintable(QString::number(followerAlpha)));
    // The spoke rectangle ends 6 pixels short of the centre (-16 + 10 = -6), so the middle stays
    // clear.
    QCOMPARE(image.pixelColor(24, 24).alpha(), 0);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

QTEST_GUILESS_MAIN(tst_BusyWheelPainter)
#include "tst_BusyWheelPainter.moc"
