/*
 * Exercises segments, straight lines and their end nodes without a real chart: FakeContext answers
 * with plain arithmetic, and a recording paint device turns drawing into text that can be
 * compared. Several tests build a figure with segment(), which links it to a context and places
 * node2, then call one operation and read the result from the attributes. A hit test decides which
 * nodes are active, and moveBy() then moves those nodes, so the order of these two calls matters.
 * Serial numbers come from counters shared between objects, so serialsAndNames() compares against
 * counts it reads at its start.
 */
#include "KelvoAnalystLua_AnalysisAlgorithmsContext.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsLine2.h"
#include "KelvoAnalystLua_Node.h"
#include "KelvoTest_RecordingPaintDevice.h"
#include "tAnalysisAlgorithmAttributes.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A chart of 10 seconds per pixel whose price is 100 at y 0 and falls by
// 0.5 a pixel; every call to the conversions is counted.
class FakeContext : public KelvoAnalystLua_AnalysisAlgorithmsContext
{
public:
    QRect area() const override { return m_area; }
    double space() const override { return 8.0; }
    double priceAtY0() const override { return 100.0; }
    double pricePerPix() const override { return m_pricePerPix; }
    bool timeFromX(int x, int* time) override
    {
        ++timeCalls;
        if (!converts)
            return false;
        *time = x * 10;
        return true;
    }
    // Integer division drops the remainder: times 350 to 359 all give x 35. Going from x to time
    // and back is therefore exact, the other way round need not be.
    bool xFromTime(int time, int* x) override
    {
        ++xCalls;
        if (!converts)
            return false;
        *x = time / 10;
        return true;
    }

    QRect m_area = QRect(0, 0, 200, 100);
    // Tests change this after setPool(); the figure asks the context again when it converts, so
    // the new scale shows in the next conversion.
    double m_pricePerPix = 0.5;
    // When false, both conversions count the call, fail and leave the caller's output as it was.
    bool converts = true;
    int timeCalls = 0;
    int xCalls = 0;
};

using Line = KelvoAnalystLua_AnalysisAlgorithmsLine;

// A selected segment from `a` to `b` (node2 at b) in `context`.
std::unique_ptr<Line> segment(const QPoint& a, const QPoint& b, KelvoAnalystLua_AnalysisAlgorithmsContext* context = nullptr)
{
    // The constructor puts both nodes on `a`. Then only node2's point is changed, without a
    // conversion, so its time and price come from a later screenToData() or moveBy(). The context
    // has to outlive those calls.
    std::unique_ptr<Line> line(new Line(a));
    line->setPool(context);
    line->node2()->attributes()->point = b;
    return line;
}

QStringList drawn(KelvoAnalystLua_AnalysisAlgorithmsInterface* figure)
{
    KelvoTest_RecordingPaintDevice device(400, 400);
    QPainter painter(&device);
    figure->draw(&painter);
    painter.end();
    return device.log();
}

} // namespace

// The figures of the drawing tools: attributes, hit tests, geometry, moves,
// conversions through their context, drawing and numbering.
class tst_AnalysisAlgorithmModel : public QObject
{
    Q_OBJECT

private slots:
    void attributeDefaults();
    void hitTest_data();
    void hitTest();
    void straightLineIsHitOnlyBetweenItsNodes();
    void borderPoints_data();
    void borderPoints();
    void angleOf_data();
    void angleOf();
    void distancesAreWholePixelsIn64Bits();
    void conversions();
    void pricePerPixZeroKeepsY();
    void nonFiniteConversionLeavesTheField();
    void moves();
    void toggleAndCoincidingNodes();
    void drawing();
    void serialsAndNames();
};

// A new segment starts as a single point: both nodes sit on the constructor's point, with node1
// active and node2 not.
void tst_AnalysisAlgorithmModel::attributeDefaults()
{
    const tAnalysisAlgorithmAttributes a;
    QVERIFY(a.name.isEmpty());
    QCOMPARE(a.pen.style(), Qt::SolidLine);
    QCOMPARE(a.pen.widthF(), 0.0);
    QCOMPARE(a.pen.color(), QColor(Qt::red));
    QCOMPARE(a.brush.style(), Qt::SolidPattern);
    QCOMPARE(a.brush.color(), QColor(Qt::white));
    QCOMPARE(a.color, QColor(Qt::red));
    QCOMPARE(a.fillColor, QColor(Qt::white));
    QVERIFY(a.visible && a.selected && a.active && a.moveX && a.moveY);
    QVERIFY(!a.anchor && !a.extendStart && !a.extendEnd);

    const KelvoAnalystLua_Node node(QPoint(3, 4));
    QCOMPARE(node.typeName(), QString("Node"));
    QCOMPARE(node.type(), 12);
    QVERIFY(node.isNode());
    const Line line(QPoint(5, 6));
    QCOMPARE(line.type(), 0);
    QVERIFY(line.isSelected());
    QVERIFY(line.node1()->attributes()->active);
    QVERIFY(!line.node2()->attributes()->active);
    QCOMPARE(line.node2()->attributes()->point, QPoint(5, 6));
    const KelvoAnalystLua_AnalysisAlgorithmsLine2 straight(QPoint(0, 0));
    QCOMPARE(straight.type(), 1);
    QCOMPARE(straight.typeName(), QString("直线"));
}

void tst_AnalysisAlgorithmModel::hitTest_data()
{
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("active1");
    QTest::addColumn<bool>("active2");

    // Segment (10,10)-(110,10).
    QTest::newRow("5 px from node1: that end alone") << QPoint(10, 15) << 0.0 << true << false;
    QTest::newRow("5 px from node2: that end alone") << QPoint(113, 14) << 0.0 << false << true;
    // At 6 px the end no longer catches the point. The sides 6, 94 and 100 make a flat triangle,
    // so the body distance is 0.
    QTest::newRow("6 px from node1 falls to the body") << QPoint(16, 10) << 0.0 << true << true;
    // The expected value is the height of the triangle formed by the point and the two nodes, with
    // side lengths cut to whole pixels. The sides are 11 (from 11.18), 90 (from 90.14) and 100,
    // half their sum is 100.5, the area is sqrt(100.5 * 89.5 * 10.5 * 0.5) = 217.3, and 2 * 217.3
    // / 100 gives 4.346.
    QTest::newRow("body in reach moves both") << QPoint(20, 15) << 4.346144843421581 << true << true;
    QTest::newRow("body out of reach") << QPoint(20, 18) << 6.289006280804623 << false << false;
    QTest::newRow("beyond an end: distance to it") << QPoint(0, 10) << 10.0 << false << false;
    QTest::newRow("beyond the other end, oblique") << QPoint(116, 18) << 10.0 << false << false;
}

// hitTest() returns true even for the rows that miss; a miss shows in the distance. The active
// flags are its second result: one end, both for the body, or neither.
void tst_AnalysisAlgorithmModel::hitTest()
{
    QFETCH(QPoint, p);
    QFETCH(double, distance);
    QFETCH(bool, active1);
    QFETCH(bool, active2);

    auto line = segment(QPoint(10, 10), QPoint(110, 10));
    double d = -1;
    QVERIFY(line->hitTest(p, &d));
    QVERIFY2(std::fabs(d - distance) < 1e-9, qPrintable(QString::number(d, 'g', 17)));
    QCOMPARE(line->node1()->attributes()->active, active1);
    QCOMPARE(line->node2()->attributes()->active, active2);
}

void tst_AnalysisAlgorithmModel::straightLineIsHitOnlyBetweenItsNodes()
{
    // Both ends in reach of a short segment: node2 wins.
    auto shortLine = segment(QPoint(10, 10), QPoint(17, 10));
    double d = -1;
    // The point is 3 px from node1 and 4 px from node2, so the choice does not go by the nearer
    // end.
    shortLine->hitTest(QPoint(13, 10), &d);
    QCOMPARE(d, 0.0);
    QVERIFY(!shortLine->node1()->attributes()->active);
    QVERIFY(shortLine->node2()->attributes()->active);

    KelvoAnalystLua_AnalysisAlgorithmsLine2 straight(QPoint(10, 10));
    straight.node2()->attributes()->point = QPoint(50, 10);
    straight.hitTest(QPoint(150, 10), &d);
    QCOMPARE(d, 100.0);
    // Two pixels off the line still gives 0: both distances are cut from 20.1 to 20, and 20 + 20
    // equals the length of 40.
    straight.hitTest(QPoint(30, 12), &d);
    QCOMPARE(d, 0.0);
}

void tst_AnalysisAlgorithmModel::borderPoints_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<QPoint>("outA");
    QTest::addColumn<QPoint>("outB");

    // Area (0,0) 200 x 100: right 199, bottom 99.
    QTest::newRow("horizontal: left to right + 1") << QPoint(20, 30) << QPoint(60, 30) << QPoint(0, 30) << QPoint(200, 30);
    QTest::newRow("vertical: top to bottom + 1") << QPoint(40, 20) << QPoint(40, 60) << QPoint(40, 0) << QPoint(40, 100);
    QTest::newRow("oblique, b below a") << QPoint(10, 10) << QPoint(20, 20) << QPoint(0, 0) << QPoint(100, 100);
    QTest::newRow("oblique, b above a") << QPoint(20, 20) << QPoint(10, 10) << QPoint(100, 100) << QPoint(0, 0);
    // From a at (0, 50), x changes by 3 for every 10 pixels of height: 50 down to y 100 gives -15,
    // 50 up to y 0 gives 15. A result may lie outside the area sideways.
    QTest::newRow("oblique, truncated toward zero") << QPoint(0, 50) << QPoint(3, 40) << QPoint(-15, 100)
                                                    << QPoint(15, 0);
}

void tst_AnalysisAlgorithmModel::borderPoints()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(QPoint, outA);
    QFETCH(QPoint, outB);

    FakeContext context;
    auto line = segment(a, b, &context);
    QPoint gotA;
    QPoint gotB;
    QVERIFY(line->borderPoints(a, b, &gotA, &gotB));
    QCOMPARE(gotA, outA);
    QCOMPARE(gotB, outB);
}

void tst_AnalysisAlgorithmModel::angleOf_data()
{
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<double>("degrees");

    // Seen from (0, 0), y pointing down.
    QTest::newRow("right") << QPoint(10, 0) << 0.0;
    QTest::newRow("up is 90") << QPoint(0, -10) << 90.0;
    QTest::newRow("same point is 90") << QPoint(0, 0) << 90.0;
    QTest::newRow("down is 270") << QPoint(0, 10) << 270.0;
    QTest::newRow("up right") << QPoint(10, -10) << 45.0;
    QTest::newRow("down right stays above -90") << QPoint(10, 10) << -45.0;
    QTest::newRow("left") << QPoint(-10, 0) << 180.0;
    QTest::newRow("down left below 270") << QPoint(-10, 10) << 225.0;
}

void tst_AnalysisAlgorithmModel::angleOf()
{
    QFETCH(QPoint, b);
    QFETCH(double, degrees);

    // The start value is outside the range, so an angleOf() that wrote nothing would fail. The
    // range has its gap at straight down: that is 270, while down right is -45 and not 315.
    double got = -1000;
    KelvoAnalystLua_AnalysisAlgorithmsBase::angleOf(QPoint(0, 0), b, &got);
    QVERIFY2(std::fabs(got - degrees) < 1e-9, qPrintable(QString::number(got)));
    QVERIFY(got > -90.0 && got <= 270.0);
}

void tst_AnalysisAlgorithmModel::distancesAreWholePixelsIn64Bits()
{
    using Base = KelvoAnalystLua_AnalysisAlgorithmsBase;
    QCOMPARE(Base::distance(QPoint(0, 0), QPoint(3, 4)), 5.0);
    QCOMPARE(Base::distance(QPoint(0, 0), QPoint(5, 5)), 7.0);
    // 32-bit squares would overflow here.
    QCOMPARE(Base::distance(QPoint(-16777216, 0), QPoint(16777216, 0)), 33554432.0);

    // NaN and infinity are refused with the output untouched. Finite values are clamped to
    // 16777216 (2^24), and fractions are cut toward zero.
    int out = 7;
    QVERIFY(!Base::toPixel(std::numeric_limits<double>::quiet_NaN(), &out));
    QVERIFY(!Base::toPixel(std::numeric_limits<double>::infinity(), &out));
    QCOMPARE(out, 7);
    QVERIFY(Base::toPixel(1e300, &out));
    QCOMPARE(out, 16777216);
    QVERIFY(Base::toPixel(-2.9, &out));
    QCOMPARE(out, -2);
}

void tst_AnalysisAlgorithmModel::conversions()
{
    FakeContext context;
    auto line = segment(QPoint(30, 40), QPoint(70, 10), &context);
    // Here time = 10 * x and price = 100 - 0.5 * y, so (30, 40) gives 300 and 80.
    line->screenToData();
    const tAnalysisAlgorithmAttributes* n1 = line->node1()->attributes();
    const tAnalysisAlgorithmAttributes* n2 = line->node2()->attributes();
    QCOMPARE(n1->time, 300);
    QCOMPARE(n1->price, 80.0);
    QCOMPARE(n2->time, 700);
    QCOMPARE(n2->price, 95.0);

    // The chart scrolled by 5 pixels and the scale halved.
    line->node1()->attributes()->time = 350;
    context.m_pricePerPix = 0.25;
    // Now y = (100 - price) / 0.25: price 80 lands on y 80 and price 95 on y 20.
    line->dataToScreen();
    QCOMPARE(n1->point, QPoint(35, 80));
    QCOMPARE(n2->point, QPoint(70, 20));

    // A figure without a context converts nothing.
    Line lonely(QPoint(10, 20));
    lonely.screenToData();
    QCOMPARE(lonely.node1()->attributes()->time, 0);
    QCOMPARE(lonely.node1()->attributes()->price, 0.0);
}

void tst_AnalysisAlgorithmModel::pricePerPixZeroKeepsY()
{
    FakeContext context;
    context.m_pricePerPix = 0.0;
    KelvoAnalystLua_Node node(QPoint(5, 33));
    node.setPool(&context);
    node.attributes()->time = 120;
    node.attributes()->price = 7.0;
    // With a scale of 0 no y can be derived from the price, so y keeps 33, but x is still
    // converted: 120 / 10 = 12.
    node.dataToScreen();
    QCOMPARE(node.attributes()->point, QPoint(12, 33));
    QCOMPARE(context.xCalls, 1);

    // A failed conversion leaves x as well.
    context.converts = false;
    node.attributes()->time = 900;
    node.dataToScreen();
    QCOMPARE(node.attributes()->point, QPoint(12, 33));
}

void tst_AnalysisAlgorithmModel::nonFiniteConversionLeavesTheField()
{
    FakeContext context;
    context.m_pricePerPix = std::numeric_limits<double>::quiet_NaN();
    KelvoAnalystLua_Node node(QPoint(5, 33));
    node.setPool(&context);
    node.attributes()->price = 42.0;
    node.screenToData();
    QCOMPARE(node.attributes()->price, 42.0);
    QCOMPARE(node.attributes()->time, 50);
    node.dataToScreen();
    QCOMPARE(node.attributes()->point, QPoint(5, 33));

    // A price far off the screen stays a usable coordinate.
    context.m_pricePerPix = 1e-300;
    // (100 - 42) / 1e-300 is finite, about 5.8e301, so y ends at the same limit as in toPixel().
    node.dataToScreen();
    QCOMPARE(node.attributes()->point.y(), 16777216);
}

void tst_AnalysisAlgorithmModel::moves()
{
    FakeContext context;
    auto line = segment(QPoint(10, 10), QPoint(110, 10), &context);
    double d = 0;
    // A hit on the body activates both nodes, so the move carries both; the later hit on node2
    // leaves that one alone active.
    line->hitTest(QPoint(60, 10), &d);
    line->moveBy(QPoint(5, 20));
    QCOMPARE(line->node1()->attributes()->point, QPoint(15, 30));
    QCOMPARE(line->node2()->attributes()->point, QPoint(115, 30));
    // Each moved node stored its data at once.
    QCOMPARE(line->node2()->attributes()->time, 1150);
    QCOMPARE(line->node2()->attributes()->price, 85.0);

    line->hitTest(QPoint(115, 30), &d);
    line->moveBy(QPoint(0, -10));
    QCOMPARE(line->node1()->attributes()->point, QPoint(15, 30));
    QCOMPARE(line->node2()->attributes()->point, QPoint(115, 20));

    // The figure's own moveY blocks the vertical part: (4, 4) shifts node2 by 4 in x only. The
    // last hit still decides which node moves.
    line->attributes()->moveY = false;
    line->moveBy(QPoint(4, 4));
    QCOMPARE(line->node2()->attributes()->point, QPoint(119, 20));

    // An unselected segment does not move.
    line->toggleSelected();
    QVERIFY(!line->isSelected());
    line->moveBy(QPoint(4, 0));
    QCOMPARE(line->node2()->attributes()->point, QPoint(119, 20));
}

void tst_AnalysisAlgorithmModel::toggleAndCoincidingNodes()
{
    auto line = segment(QPoint(10, 10), QPoint(60, 10));
    line->toggleSelected();
    QVERIFY(!line->isSelected());
    QVERIFY(!line->node1()->attributes()->visible);
    QVERIFY(!line->node2()->attributes()->visible);
    line->toggleSelected();
    QVERIFY(line->isSelected());
    QVERIFY(line->node1()->attributes()->visible);

    // Ends within 5 px of each other: stays selected.
    auto clicked = segment(QPoint(10, 10), QPoint(13, 14));
    for (int i = 0; i < 3; ++i) {
        // (10, 10) and (13, 14) are exactly 5 px apart, so the limit itself counts as coinciding.
        clicked->toggleSelected();
        QVERIFY(clicked->isSelected());
    }
}

void tst_AnalysisAlgorithmModel::drawing()
{
    FakeContext context;
    auto line = segment(QPoint(10, 10), QPoint(50, 10), &context);
    line->attributes()->pen = QPen(QColor(0, 0, 255), 2, Qt::DashLine);
    // In the log, w is the pen width and s the Qt pen style (1 solid, 2 dashed). The nodes come
    // before the line, each as a square reaching 2 px around its point, in the node's own red pen
    // and not the figure's blue one.
    QCOMPARE(drawn(line.get()), (QStringList{"rect 8,8 12,12 #ff0000 w0 s1", "rect 48,8 52,12 #ff0000 w0 s1",
                                             "line 10,10 50,10 #0000ff w2 s2"}));

    KelvoAnalystLua_AnalysisAlgorithmsLine2 straight(QPoint(10, 10));
    straight.setPool(&context);
    straight.node2()->attributes()->point = QPoint(10, 50);
    // The straight line adds two strokes to the one between the nodes: from node1 up to y 0, and
    // from node2 down to y 100, one past the area's last row.
    QCOMPARE(drawn(&straight), (QStringList{"rect 8,8 12,12 #ff0000 w0 s1", "rect 8,48 12,52 #ff0000 w0 s1",
                                            "line 10,10 10,50 #ff0000 w0 s1", "line 10,10 10,0 #ff0000 w0 s1",
                                            "line 10,50 10,100 #ff0000 w0 s1"}));

    // Ends on one point: the end squares alone; hidden: nothing.
    auto dot = segment(QPoint(30, 30), QPoint(30, 30), &context);
    QCOMPARE(drawn(dot.get()), (QStringList{"rect 28,28 32,32 #ff0000 w0 s1", "rect 28,28 32,32 #ff0000 w0 s1"}));
    dot->attributes()->visible = false;
    QVERIFY(drawn(dot.get()).isEmpty());
}

// Counts do not fall when objects die: the temporary node is gone by the time the later count is
// read, which is still nodes + 2. Both kinds of line draw from one counter, so the straight line
// gets the serial after the first segment's.
void tst_AnalysisAlgorithmModel::serialsAndNames()
{
    const int nodes = KelvoAnalystLua_Node{QPoint()}.serialCount();
    Line first{QPoint()};
    const int segments = first.serialCount();
    QCOMPARE(first.attributes()->serial, segments - 1);
    // Two nodes of its own.
    QCOMPARE(first.node1()->serialCount(), nodes + 2);

    KelvoAnalystLua_AnalysisAlgorithmsLine2 straight{QPoint()};
    QCOMPARE(straight.attributes()->serial, segments);
    QCOMPARE(straight.displayName(), QString("直线%1").arg(segments));

    // clone() hands over a new object that the caller has to delete. The copy takes the next
    // serial and has its name filled in at once, so changing the serial afterwards leaves the
    // displayed name alone.
    std::unique_ptr<KelvoAnalystLua_AnalysisAlgorithmsInterface> copy(first.clone(QPoint(4, 4)));
    QCOMPARE(copy->attributes()->serial, segments + 1);
    QCOMPARE(copy->displayName(), QString("线段%1").arg(segments + 1));
    QCOMPARE(copy->attributes()->name, QString("线段%1").arg(segments + 1));
    copy->attributes()->serial = 999;
    QCOMPARE(copy->displayName(), QString("线段%1").arg(segments + 1));

    Line named{QPoint()};
    named.attributes()->name = QStringLiteral("支撑");
    QCOMPARE(named.displayName(), QString("支撑"));
}

QTEST_MAIN(tst_AnalysisAlgorithmModel)

#include "tst_AnalysisAlgorithmModel.moc"
