/*
 * Checks chart figures by drawing them on a recording paint device, pressing points with hitTest
 * and dragging with moveBy, all against integer coordinates worked out by hand. Figures are built
 * on the heap with their nodes written directly, and a fake chart context supplies the area and
 * the space. Drawing is also a preparation step: channels, spirals and time cycles keep what they
 * last drew, and later hit tests measure against that. A press marks nodes as active, and the next
 * drag moves the marked ones. The last test compares pixels on real images instead of a log.
 */
#include "FakeChartContext.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsCycleLines.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsEllipse.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsGannLine.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsHilexs.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsRectangle.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines.h"
#include "KelvoAnalystLua_Node.h"
#include "KelvoTest_RecordingPaintDevice.h"

#include <QPainter>
#include <QPicture>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using Line = KelvoAnalystLua_AnalysisAlgorithmsLine;
using Channel = KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines;

// A figure of class T with node1 at a and node2 at b.
template <typename T>
std::unique_ptr<T> spanned(const QPoint& a, const QPoint& b, FakeChartContext* context)
{
    // The node points are written directly, not through a press or drag, so the active flags stay
    // as the constructor set them; spiralKeepsItsLastArcs relies on this. The context is handed
    // over as a raw pointer, so tests declare it before the figure and it is destroyed after it. A
    // channel's node3 is not placed here; callers set it themselves.
    std::unique_ptr<T> figure(new T(a));
    figure->setPool(context);
    figure->node1()->attributes()->point = a;
    figure->node2()->attributes()->point = b;
    return figure;
}

// What the figure draws; with `state`, each entry's brush, composition mode
// and rotation as well.
QStringList drawn(KelvoAnalystLua_AnalysisAlgorithmsInterface* figure, bool state = false)
{
    // A new device for every call keeps the log to a single drawing. The figure itself does
    // change, since it may store lines, arcs or numbers for later hit tests, which is why some
    // tests call this and drop the result.
    KelvoTest_RecordingPaintDevice device(600, 600);
    device.recordState(state);
    QPainter painter(&device);
    figure->draw(&painter);
    painter.end();
    return device.log();
}

// The lines of a log as (x1, y1, x2, y2).
QList<QLine> lines(const QStringList& log)
{
    // Picks out only entries that begin with "line" and keeps their order, so tests can address
    // lines by the order of drawing. Rectangles, ellipses, paths and texts are skipped;
    // coordinates may be negative.
    static const QRegularExpression entry("^line (-?\\d+),(-?\\d+) (-?\\d+),(-?\\d+) ");
    QList<QLine> found;
    for (const QString& text : log) {
        const QRegularExpressionMatch m = entry.match(text);
        if (m.hasMatch())
            found << QLine(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    }
    return found;
}

QString activeFlags(std::initializer_list<KelvoAnalystLua_Node*> nodes)
{
    // One character per node in the order given, so "01" for node1 and node2 means that node2
    // alone is active and would follow the next drag.
    QString flags;
    for (KelvoAnalystLua_Node* node : nodes)
        flags += node->attributes()->active ? '1' : '0';
    return flags;
}

using Figure = std::function<std::unique_ptr<Line>(FakeChartContext*)>;

// A figure of class T spanned from a to b, made for each test row.
template <typename T>
Figure maker(const QPoint& a, const QPoint& b)
{
    // The points are captured by value, but the figure is built only when the row runs, because
    // its context is a local of the test function. The explicit return type converts unique_ptr<T>
    // to unique_ptr<Line>, so T has to derive from Line.
    return [a, b](FakeChartContext* context) -> std::unique_ptr<Line> { return spanned<T>(a, b, context); };
}

// Random pixels: opaque ones for RGB32; clear, translucent and opaque ones
// for premultiplied ARGB.
QImage noise(QImage::Format format)
{
    QImage image(240, 140, format);
    // The fixed seed gives the same pixels on every call, so a failing pixel can be reproduced.
    QRandomGenerator random(11);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const quint32 value = random.generate();
            // For ARGB the column decides: x = 0, 3, 6 are opaque, x = 1, 4, 7 are clear, and x =
            // 2, 5, 8 take the top byte of the random value, which the three colour channels do
            // not use.
            const int alpha = format == QImage::Format_RGB32 || x % 3 == 0 ? 255 : x % 3 == 1 ? 0 : int(value >> 24);
            // A premultiplied format needs every colour channel to be no larger than alpha. With
            // alpha 255, as in all RGB32 pixels, the call leaves the colour as it is.
            image.setPixel(x, y, qPremultiply(qRgba(qRed(value), qGreen(value), qBlue(value), alpha)));
        }
    }
    return image;
}

} // namespace

// Qt needs these declarations at global scope, outside the unnamed namespace, before the types can
// serve as test data columns.
Q_DECLARE_METATYPE(Figure)
Q_DECLARE_METATYPE(QImage::Format)

// The figures on the segment and the channel: what each draws, what its hit
// test finds and what a drag then moves.
class tst_AnalysisAlgorithmFigures : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and fills the table for a slot from the one with the
    // same name plus "_data". Renaming one of a pair without the other leaves the test without its
    // rows.
    void classesAndSerials_data();
    void classesAndSerials();
    void boxDrawsAndIsHitInside_data();
    void boxDrawsAndIsHitInside();
    void ellipseIsHitInItsBoxCorners();
    void channelMirrorsItsParallel();
    void channelPresses_data();
    void channelPresses();
    void channelWithCoincidingEndsDrawsItsNodes();
    void channelBeforeItsFirstDrawing();
    void fibonacciCircles();
    void retracementLevels();
    void gannFanAims();
    void speedResistanceSteps_data();
    void speedResistanceSteps();
    void speedResistancePresses_data();
    void speedResistancePresses();
    void fibonacciTimeCycles();
    void equalCycles_data();
    void equalCycles();
    void equalCyclePresses_data();
    void equalCyclePresses();
    void spiralArcs();
    void spiralKeepsItsLastArcs();
    void badInputEnds_data();
    void badInputEnds();
    void rasterPaintsAsQPainter_data();
    void rasterPaintsAsQPainter();
};

// The type numbers run from 2 to 11 without a gap, and the test uses them as an index into its
// list of makers.
void tst_AnalysisAlgorithmFigures::classesAndSerials_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<bool>("onSegment");

    QTest::newRow("arcs") << 2 << "黄金分割弧" << true;
    QTest::newRow("levels") << 3 << "黄金分割线" << true;
    QTest::newRow("gann") << 4 << "甘氏（江恩）线" << true;
    QTest::newRow("speed resistance") << 5 << "阻速线" << true;
    QTest::newRow("spiral") << 6 << "黄金螺线" << true;
    QTest::newRow("fibonacci cycles") << 7 << "黄金周期线" << true;
    QTest::newRow("cycles") << 8 << "等距周期" << true;
    QTest::newRow("box") << 9 << "商品箱" << true;
    QTest::newRow("ellipse") << 10 << "椭圆分析" << true;
    QTest::newRow("channel") << 11 << "等距平行线" << false;
}

void tst_AnalysisAlgorithmFigures::classesAndSerials()
{
    QFETCH(int, type);
    QFETCH(QString, typeName);
    QFETCH(bool, onSegment);

    // The order must follow the type numbers: makers[type - 2] gives the arcs for type 2 and the
    // channel for type 11.
    const std::function<KelvoAnalystLua_AnalysisAlgorithmsBase*()> makers[] = {
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs(QPoint(3, 4)); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines(QPoint(3, 4)); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsGannLine(QPoint(3, 4)); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines(QPoint(3, 4)); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsHilexs(QPoint(3, 4)); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines(QPoint(3, 4)); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsCycleLines(QPoint(3, 4)); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsRectangle(QPoint(3, 4)); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsEllipse(QPoint(3, 4)); },
        [] { return new Channel(QPoint(3, 4)); },
    };
    // Reading the segment's count means building a temporary Line, which is itself counted. This
    // is the baseline for the difference checked below.
    const int segments = Line(QPoint()).serialCount();
    std::unique_ptr<KelvoAnalystLua_AnalysisAlgorithmsBase> first(makers[type - 2]());
    // Read after first exists, so it is the serial the clone should receive. If own is 1, the
    // clone has serial 1, its display name ends in 1, and the count asked of first becomes 2,
    // which shows that the count is shared by the class.
    const int own = first->serialCount();
    std::unique_ptr<KelvoAnalystLua_AnalysisAlgorithmsInterface> second(first->clone(QPoint(7, 8)));
    QCOMPARE(second->type(), type);
    QCOMPARE(second->typeName(), typeName);
    QCOMPARE(second->attributes()->serial, own);
    QCOMPARE(first->serialCount(), own + 1);
    QCOMPARE(second->displayName(), typeName + QString::number(own));
    // A figure built on the segment raises the segment's count too: first, second and the
    // temporary Line of this check make 3. A channel leaves it alone, so only the temporary adds
    // 1.
    QCOMPARE(Line(QPoint()).serialCount() - segments, onSegment ? 3 : 1);
    // Boxes, ellipses and channels fill blue; the rest keep the default.
    QCOMPARE(second->attributes()->brush.color(), QColor(type >= 9 ? Qt::blue : Qt::white));
    QVERIFY(second->isSelected());
}

void tst_AnalysisAlgorithmFigures::boxDrawsAndIsHitInside_data()
{
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QString>("active");

    QTest::newRow("inside") << QPoint(60, 35) << 0.0 << "11";
    QTest::newRow("on the edge, bounds included") << QPoint(110, 40) << 0.0 << "11";
    // From node1 (10, 10) the press is 190 across and 25 down, a length of 191.6, reported without
    // its fraction as 191.
    QTest::newRow("outside: node1's distance") << QPoint(200, 35) << 191.0 << "00";
    // The press lies outside the box and 4.2 pixels from node2. A press that takes node2 alone
    // reports 0, not the real distance.
    QTest::newRow("near node2 alone") << QPoint(113, 63) << 0.0 << "01";
    // The press is inside the box as well, but node1, 3 across and 4 down and so 5 pixels away,
    // takes precedence over the inside, which would have marked both nodes.
    QTest::newRow("near node1: its distance") << QPoint(13, 14) << 5.0 << "10";
}

void tst_AnalysisAlgorithmFigures::boxDrawsAndIsHitInside()
{
    QFETCH(QPoint, p);
    QFETCH(double, distance);
    QFETCH(QString, active);

    FakeChartContext context;
    auto box = spanned<KelvoAnalystLua_AnalysisAlgorithmsRectangle>(QPoint(10, 10), QPoint(110, 60), &context);
    // The logged rectangle ends at width - 1 and height - 1 from its start, as QRect counts: 10 +
    // 100 - 1 = 109 and 10 + 50 - 1 = 59 for nodes at (10, 10) and (110, 60).
    const QStringList log = drawn(box.get(), true);
    QVERIFY2(log.contains("rect 10,10 109,59 #ff0000 w0 s1 | brush #0000ff mode Difference rot 0"),
             qPrintable(log.join('\n')));
    // A distance is not negative, so starting at -1 shows whether hitTest wrote a result at all.
    // The other tests do the same.
    double d = -1;
    QVERIFY(box->hitTest(p, &d));
    QCOMPARE(d, distance);
    QCOMPARE(activeFlags({box->node1(), box->node2()}), active);
}

// Shows that the hit area is the bounding box and not the curve. For the press at (104, 14), with
// centre (60, 35) and half axes 50 and 25, the ellipse equation gives 0.77 + 0.71 = 1.48, which is
// outside the ellipse, yet the distance is 0.
void tst_AnalysisAlgorithmFigures::ellipseIsHitInItsBoxCorners()
{
    FakeChartContext context;
    auto ellipse = spanned<KelvoAnalystLua_AnalysisAlgorithmsEllipse>(QPoint(10, 10), QPoint(110, 60), &context);
    double d = -1;
    ellipse->hitTest(QPoint(104, 14), &d);
    QCOMPARE(d, 0.0);
    QCOMPARE(activeFlags({ellipse->node1(), ellipse->node2()}), QString("11"));
    // Filled, without an outline: the node squares are all that is stroked.
    const QStringList log = drawn(ellipse.get(), true);
    // The two rectangles are the node squares, so the ellipse adds none of its own.
    QCOMPARE(log.filter("rect").size(), 2);
    QVERIFY(log.filter("line").isEmpty() && log.filter("ellipse").isEmpty());
    // The path entry holds the corners of its bounds and then its first and last point. Both are
    // (110, 35), the rightmost point of the ellipse, as a closed curve begins and ends in one
    // place.
    QCOMPARE(log.filter(QRegularExpression("^path")),
             QStringList{"path 10,10 110,60 110,35 110,35 #0000ff nopen | brush #0000ff mode Difference rot 0"});
}

// Node3 sets one parallel, and the channel adds a second at the same distance on the other side of
// the main line. The three lines are drawn in that order, with the main line last.
void tst_AnalysisAlgorithmFigures::channelMirrorsItsParallel()
{
    FakeChartContext context;
    context.m_area = QRect(0, 0, 400, 400);
    auto channel = spanned<Channel>(QPoint(100, 200), QPoint(200, 100), &context);
    // 30 pixels below the rising main line x + y = 300.
    channel->node3()->attributes()->point = QPoint(171, 171);
    const QList<QLine> drawnLines = lines(drawn(channel.get()));
    QCOMPARE(drawnLines.size(), 3);
    // Signed distance from the line x + y = 300, positive below it. Node3 at (171, 171) gives 42 /
    // 1.414 = 29.7, so the mirrored line must lie at -29.7; the tolerance allows for whole-pixel
    // ends.
    const auto side = [](const QPoint& p) { return (p.x() + p.y() - 300) / std::sqrt(2.0); };
    for (const QPoint& end : {drawnLines.at(0).p1(), drawnLines.at(0).p2()})
        QVERIFY2(qAbs(side(end) - 29.7) < 2.0, qPrintable(QString::number(side(end))));
    for (const QPoint& end : {drawnLines.at(1).p1(), drawnLines.at(1).p2()})
        QVERIFY2(qAbs(side(end) + 29.7) < 2.0, qPrintable(QString::number(side(end))));
    for (const QPoint& end : {drawnLines.at(2).p1(), drawnLines.at(2).p2()})
        QVERIFY(qAbs(side(end)) < 1.0);
    // Across the area, top to bottom + 1.
    QCOMPARE(drawnLines.at(1).p1().y(), 0);
    QCOMPARE(drawnLines.at(1).p2().y(), 400);

    // A level main line: level parallels.
    channel->node2()->attributes()->point = QPoint(200, 200);
    channel->node3()->attributes()->point = QPoint(150, 230);
    const QList<QLine> level = lines(drawn(channel.get()));
    // Node3 is 30 below the main line at 200, which puts the parallels at 230 and 170. A sloped
    // line is cut at the top and bottom of the area, but a level one never meets those, so it runs
    // from left to right + 1.
    QCOMPARE(level.value(0), QLine(0, 230, 400, 230));
    QCOMPARE(level.value(1), QLine(0, 170, 400, 170));
    QCOMPARE(level.value(2), QLine(0, 200, 400, 200));
}

void tst_AnalysisAlgorithmFigures::channelPresses_data()
{
    QTest::addColumn<QPoint>("node3");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QString>("active");

    QTest::newRow("near node3: node3 alone") << QPoint(171, 171) << QPoint(173, 171) << "001";
    QTest::newRow("on the main line: all") << QPoint(171, 171) << QPoint(150, 150) << "111";
    // 129 + 129 - 300 = -42, the mirror image of node3's +42. This press can only succeed if the
    // mirrored line is hit-tested as well.
    QTest::newRow("on the mirrored parallel: all") << QPoint(171, 171) << QPoint(129, 129) << "111";
    // The press is 1 pixel from node2 and 2 from node3, so both are in reach, and node3 must stay
    // unmarked.
    QTest::newRow("near node2 with node3 in reach: node2 alone") << QPoint(203, 100) << QPoint(201, 100) << "010";
    QTest::newRow("near node1") << QPoint(171, 171) << QPoint(98, 200) << "100";
    // The nearest line is node3's parallel, x + y = 342, still 28 / 1.414 = 19.8 pixels away.
    QTest::newRow("far off: none") << QPoint(171, 171) << QPoint(350, 20) << "000";
}

void tst_AnalysisAlgorithmFigures::channelPresses()
{
    QFETCH(QPoint, node3);
    QFETCH(QPoint, press);
    QFETCH(QString, active);

    FakeChartContext context;
    context.m_area = QRect(0, 0, 400, 400);
    auto channel = spanned<Channel>(QPoint(100, 200), QPoint(200, 100), &context);
    channel->node3()->attributes()->point = node3;
    // The hit test measures against the lines stored by the last drawing, so without this call the
    // presses on the lines would miss.
    drawn(channel.get());
    double d = -1;
    QVERIFY(channel->hitTest(press, &d));
    QCOMPARE(activeFlags({channel->node1(), channel->node2(), channel->node3()}), active);
    // Ties the two results together: a distance under 5 goes with at least one marked node, and 5
    // or more with none.
    QCOMPARE(d < 5.0, active != "000");
    // The drag moves what the press marked.
    const QPoint before[] = {channel->node1()->attributes()->point, channel->node2()->attributes()->point,
                             channel->node3()->attributes()->point};
    channel->moveBy(QPoint(4, -3));
    KelvoAnalystLua_Node* nodes[] = {channel->node1(), channel->node2(), channel->node3()};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(nodes[i]->attributes()->point, before[i] + (active.at(i) == '1' ? QPoint(4, -3) : QPoint()));
}

void tst_AnalysisAlgorithmFigures::channelWithCoincidingEndsDrawsItsNodes()
{
    // The ends are 2 across and 1 down from each other, close enough to count as one point, which
    // gives no direction for a channel. Node3 lies far away, so its square is still drawn
    // separately.
    FakeChartContext context;
    auto channel = spanned<Channel>(QPoint(50, 50), QPoint(52, 51), &context);
    channel->node3()->attributes()->point = QPoint(80, 80);
    const QStringList log = drawn(channel.get());
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.filter("rect").size(), 3);
    // Such a channel stays selected.
    channel->toggleSelected();
    QVERIFY(channel->isSelected());
}

void tst_AnalysisAlgorithmFigures::channelBeforeItsFirstDrawing()
{
    FakeChartContext context;
    auto channel = spanned<Channel>(QPoint(100, 200), QPoint(200, 100), &context);
    channel->node3()->attributes()->point = QPoint(171, 171);
    // The three stored lines start as null lines from (0, 0) to (0, 0), and this is what the
    // presses below measure from.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(channel->line(i), QLine());
    // The lines are not there yet: on the main line is a miss, and the
    // stored ends at (0, 0) are what a press measures from.
    double d = -1;
    channel->hitTest(QPoint(150, 150), &d);
    // From (0, 0) to (150, 150) is 212.1, reported as 212 with the fraction dropped.
    QCOMPARE(d, 212.0);
    // Three pixels from the stored ends counts as a line hit, so all three nodes are marked
    // although nothing has been drawn.
    channel->hitTest(QPoint(3, 0), &d);
    QCOMPARE(d, 3.0);
    QCOMPARE(activeFlags({channel->node1(), channel->node2(), channel->node3()}), QString("111"));
}

void tst_AnalysisAlgorithmFigures::fibonacciCircles()
{
    FakeChartContext context;
    // Node1 is the common centre, and the distance of 100 to node2 is the full radius that the
    // ratios scale.
    auto arcs = spanned<KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs>(QPoint(100, 100), QPoint(200, 100), &context);
    const QStringList log = drawn(arcs.get());
    QStringList circles;
    QStringList labels;
    for (const QString& entry : log) {
        if (entry.startsWith("ellipse"))
            circles << entry.section(' ', 1, 2);
        if (entry.startsWith("text"))
            labels << entry.section(' ', 1, 2);
    }
    // Radii are cut to whole pixels: 0.618 * 100 gives 61, so the circle starts at 100 - 61 = 39
    // and is 122 wide; 0.667 gives 66, hence 34 and 132.
    QCOMPARE(circles, (QStringList{"67,67 66x66", "62,62 76x76", "50,50 100x100", "39,39 122x122", "34,34 132x132"}));
    // Each label sits at the top of its circle: x is that of the centre, y is the circle's upper
    // edge.
    QCOMPARE(labels, (QStringList{"100,67 '0.333'", "100,62 '0.382'", "100,50 '0.500'", "100,39 '0.618'",
                                  "100,34 '0.667'"}));
    // On the 0.5 circle, far from the segment: hit, both nodes follow.
    double d = -1;
    arcs->hitTest(QPoint(100, 150), &d);
    QCOMPARE(d, 0.0);
    QCOMPARE(activeFlags({arcs->node1(), arcs->node2()}), QString("11"));
}

void tst_AnalysisAlgorithmFigures::retracementLevels()
{
    FakeChartContext context;
    // The area starts at 30, not 0, so that positions taken from its left edge differ from
    // absolute ones.
    context.m_area = QRect(30, 0, 370, 400);
    auto levels = spanned<KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines>(QPoint(300, 100), QPoint(350, 300), &context);
    const QStringList log = drawn(levels.get());
    QList<int> rows;
    for (const QLine& line : lines(log)) {
        // Keeps only level lines across the whole area, from left 30 to right + 1 = 400, which
        // leaves out the segment between the nodes.
        if (line.p1().x() == 30 && line.p2().x() == 400 && line.p1().y() == line.p2().y())
            rows << line.p1().y();
    }
    // Levels count up from node2 at 300 towards node1 at 100, a height of 200. For 0.236 that is
    // 300 - 47.2 = 252.8, cut to 252; for 0.618 it is 300 - 123.6 = 176.4, cut to 176.
    QCOMPARE(rows, (QList<int>{300, 252, 223, 200, 176, 100}));
    QStringList labels;
    for (const QString& entry : log.filter(QRegularExpression("^text")))
        labels << entry.section(' ', 1, 2);
    // The labels stand at x = 50, which is 20 pixels in from the left edge of the area, and on the
    // row of their level.
    QCOMPARE(labels, (QStringList{"50,300 '0.000'", "50,252 '0.236'", "50,223 '0.382'", "50,200 '0.500'",
                                  "50,176 '0.618'", "50,100 '1.000'"}));
    // Far left of the nodes, at the height of a level.
    double d = -1;
    levels->hitTest(QPoint(35, 223), &d);
    QVERIFY2(d < 1.0, qPrintable(QString::number(d)));
    QCOMPARE(activeFlags({levels->node1(), levels->node2()}), QString("11"));
}

// The vector from node1 to node2, here (10, -10), is the unit of the fan. Four rays stretch its
// width and four its height by 2, 3, 4 and 8.
void tst_AnalysisAlgorithmFigures::gannFanAims()
{
    FakeChartContext context;
    context.m_area = QRect(0, 0, 400, 400);
    auto fan = spanned<KelvoAnalystLua_AnalysisAlgorithmsGannLine>(QPoint(100, 200), QPoint(110, 190), &context);
    const QList<QLine> rays = lines(drawn(fan.get()));
    // The segment, its extension and the eight rays.
    QCOMPARE(rays.size(), 10);
    // Twice the width gives (100 + 20, 190) and twice the height gives (110, 200 - 20). The order
    // must match the drawing order, as ray i + 2 is compared with aim i.
    const QPoint aims[] = {{120, 190}, {130, 190}, {140, 190}, {180, 190},
                           {110, 180}, {110, 170}, {110, 160}, {110, 120}};
    for (int i = 0; i < 8; ++i) {
        const QLine ray = rays.at(i + 2);
        QCOMPARE(ray.p1(), QPoint(100, 200));
        // The aim lies on the ray, within truncation.
        const QPointF v = ray.p2() - ray.p1();
        const QPointF w = aims[i] - ray.p1();
        // The cross product divided by the ray's length is the distance of the aim from the ray.
        // The rays do not end at their aims, so comparing end points would not work.
        const double off = std::fabs(v.x() * w.y() - v.y() * w.x()) / std::hypot(v.x(), v.y());
        QVERIFY2(off < 1.0, qPrintable(QString("aim %1: %2").arg(i).arg(off)));
    }
}

void tst_AnalysisAlgorithmFigures::speedResistanceSteps_data()
{
    QTest::addColumn<QPoint>("node2");
    QTest::addColumn<QList<int>>("columns");

    // A quarter of 10 is 2.5, cut to 2. The three columns therefore stand at 102, 104 and 106 and
    // do not divide the box evenly.
    QTest::newRow("dx 10: step 2") << QPoint(110, 190) << QList<int>{102, 104, 106};
    // -2.5 is cut towards zero to -2. Rounding down would give -3 and columns 97, 94 and 91.
    QTest::newRow("dx -10: step -2") << QPoint(90, 190) << QList<int>{98, 96, 94};
}

void tst_AnalysisAlgorithmFigures::speedResistanceSteps()
{
    QFETCH(QPoint, node2);
    QFETCH(QList<int>, columns);

    FakeChartContext context;
    context.m_area = QRect(0, 0, 400, 400);
    auto lines_ = spanned<KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines>(QPoint(100, 200), node2, &context);
    QList<int> found;
    for (const QLine& line : lines(drawn(lines_.get()))) {
        // A division column is vertical and runs from node2's row 190 to node1's row 200; fan rays
        // and division rows fail one of these conditions.
        if (line.p1().x() == line.p2().x() && line.p1().y() == 190 && line.p2().y() == 200)
            found << line.p1().x();
    }
    QCOMPARE(found, columns);
}

void tst_AnalysisAlgorithmFigures::speedResistancePresses_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<bool>("hit");

    // node1 (100, 200), node2 (200, 100): steps of 25.
    QTest::newRow("on a division column") << QPoint(150, 160) << true;
    // The division rows are 175, 150 and 125, counted up from node1, so this is the third.
    QTest::newRow("on a division row") << QPoint(120, 125) << true;
    // The point satisfies x + y = 300 and so lies on the line through both nodes, but beyond
    // node2.
    QTest::newRow("on the base line past node2: not tested") << QPoint(250, 50) << false;
    // At x = 180 the ray has risen 40 to y = 160. Column 175 is 5 pixels away and a hit needs less
    // than 5, so the column cannot account for this hit.
    QTest::newRow("a pixel off the ray to (200, 150)") << QPoint(180, 161) << true;
    QTest::newRow("exactly on the ray to (200, 150)") << QPoint(180, 160) << true;
    // The nearest division lines are column 125 and row 125, at 15 and 25 pixels, so a hit here
    // could only come from the outline, which is drawn but not tested.
    QTest::newRow("on the box's top edge") << QPoint(110, 100) << false;
    QTest::newRow("on the box's left edge") << QPoint(100, 110) << false;
}

void tst_AnalysisAlgorithmFigures::speedResistancePresses()
{
    QFETCH(QPoint, press);
    QFETCH(bool, hit);

    // Node2 lies above node1, so the box has a negative height of -100 and its logged corner is
    // 200 - 100 - 1 = 99, next to 100 + 100 - 1 = 199.
    FakeChartContext context;
    context.m_area = QRect(0, 0, 400, 400);
    auto figure = spanned<KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines>(QPoint(100, 200), QPoint(200, 100),
                                                                                  &context);
    // The outline is drawn like the rest.
    QVERIFY(drawn(figure.get()).filter(QRegularExpression("^rect 100,200 199,99 ")).size() == 1);
    double d = -1;
    figure->hitTest(press, &d);
    QVERIFY2((d < 5.0) == hit, qPrintable(QString::number(d)));
    QCOMPARE(activeFlags({figure->node1(), figure->node2()}), QString(hit ? "11" : "00"));
}

void tst_AnalysisAlgorithmFigures::fibonacciTimeCycles()
{
    FakeChartContext context;
    context.m_space = 5.0;
    auto cycles = spanned<KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines>(QPoint(0, 50), QPoint(20, 60), &context);
    // Before any drawing only the nodes are hit.
    double d = -1;
    cycles->hitTest(QPoint(100, 30), &d);
    QVERIFY(d >= 5.0);
    QList<int> columns;
    // The lines are vertical, so the x of the first end is enough.
    for (const QLine& line : lines(drawn(cycles.get())))
        columns << line.p1().x();
    // A line stands at node1's x plus the number times the node distance of 20: 5 gives 100 and 8
    // gives 160. The next number, 13, would give 260, beyond the area's 200.
    QCOMPARE(columns, (QList<int>{0, 20, 40, 60, 100, 160}));
    // The number 1 appears once, although the Fibonacci sequence has it twice; otherwise two lines
    // would fall on column 20.
    QCOMPARE(cycles->numbers(), (QList<int>{0, 1, 2, 3, 5, 8}));
    // Each label turned to read upward, its baseline 2 pixels left of its
    // line, at node1's height.
    QStringList labels;
    // Joins the position and text with the last two fields, the rotation, without a space between
    // them, which is why the expected strings read '0'rot.
    for (const QString& entry : drawn(cycles.get(), true).filter(QRegularExpression("^text")))
        labels << entry.section(' ', 1, 2) + entry.section(' ', -2);
    QCOMPARE(labels, (QStringList{"-2,50 '0'rot -90", "18,50 '1'rot -90", "38,50 '2'rot -90", "58,50 '3'rot -90",
                                  "98,50 '5'rot -90", "158,50 '8'rot -90"}));
    // The same press as before the drawing, now on the stored line of number 5 at x = 100.
    cycles->hitTest(QPoint(100, 30), &d);
    QCOMPARE(d, 0.0);
    QCOMPARE(activeFlags({cycles->node1(), cycles->node2()}), QString("11"));

    // A negative space: the lines 0 and 1 alone.
    context.m_space = -1.0;
    QCOMPARE(lines(drawn(cycles.get())).size(), 2);
    QCOMPARE(cycles->numbers(), (QList<int>{0, 1}));

    // A space of 0 with both nodes on one column: the numbers end with the
    // last one an int holds, every line on that column.
    context.m_space = 0.0;
    // With no distance between the nodes, no number ever leaves the area, so the end must come
    // from the int range. After 1836311903 the next number would be 2971215073, above the int
    // maximum of 2147483647.
    cycles->node2()->attributes()->point = QPoint(0, 60);
    const QList<QLine> column = lines(drawn(cycles.get()));
    QCOMPARE(column.size(), cycles->numbers().size());
    QCOMPARE(cycles->numbers().last(), 1836311903);
    for (const QLine& line : column)
        QCOMPARE(line, QLine(0, 0, 0, 100));
}

void tst_AnalysisAlgorithmFigures::equalCycles_data()
{
    QTest::addColumn<int>("x1");
    QTest::addColumn<double>("space");
    QTest::addColumn<QList<int>>("columns");

    // Twenty columns from 5 to 195, the ones in phase with a node1 at 25 and a node distance of
    // 10.
    QList<int> everyTen;
    for (int x = 5; x <= 200; x += 10)
        everyTen << x;
    QTest::newRow("node1 at left + 25: from left + 5 every 10") << 25 << 8.0 << everyTen;
    // From -25, three steps of 10 lead to 5, the first column inside the area, so the result is
    // the same as from 25.
    QTest::newRow("node1 left of the area: the first in phase inside") << -25 << 8.0 << everyTen;
    // 200 / 50 + 1 = 5 lines, counted from the left edge. With a space of 8 the limit is 26, more
    // than the 20 columns that fit, so it has no effect in the rows above.
    QTest::newRow("at most area / space + 1 lines") << 25 << 50.0 << QList<int>{5, 15, 25, 35, 45};
    QTest::newRow("space 0: no lines") << 25 << 0.0 << QList<int>{};
}

void tst_AnalysisAlgorithmFigures::equalCycles()
{
    QFETCH(int, x1);
    QFETCH(double, space);
    QFETCH(QList<int>, columns);

    FakeChartContext context;
    context.m_space = space;
    // The period is the horizontal distance between the nodes, here 10; their heights play no part
    // in the columns.
    auto cycles = spanned<KelvoAnalystLua_AnalysisAlgorithmsCycleLines>(QPoint(x1, 50), QPoint(x1 + 10, 60), &context);
    QList<int> found;
    for (const QLine& line : lines(drawn(cycles.get()))) {
        // The lines cover the full height of the area, from the top to bottom + 1, whatever the
        // height of the nodes.
        QCOMPARE(line.p1().y(), 0);
        QCOMPARE(line.p2().y(), 100);
        found << line.p1().x();
    }
    QCOMPARE(found, columns);
}

void tst_AnalysisAlgorithmFigures::equalCyclePresses_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QString>("active");

    // node1 (25, 50), node2 (35, 60).
    QTest::newRow("near node1: all, its distance") << QPoint(27, 47) << 3.0 << "11";
    // Node2 is 2.2 pixels away and its column only 1, yet the node wins: node2 alone is marked,
    // which lets a drag change the period. On the column away from the node, both are marked and
    // the whole figure moves.
    QTest::newRow("near node2: node2 alone") << QPoint(36, 62) << 0.0 << "01";
    QTest::newRow("on node1's column: all") << QPoint(25, 95) << 0.0 << "11";
    QTest::newRow("on node2's column: all") << QPoint(35, 5) << 0.0 << "11";
    QTest::newRow("on a further cycle: not tested") << QPoint(55, 20) << 19.3 << "00";
}

void tst_AnalysisAlgorithmFigures::equalCyclePresses()
{
    QFETCH(QPoint, press);
    QFETCH(double, distance);
    QFETCH(QString, active);

    FakeChartContext context;
    auto cycles = spanned<KelvoAnalystLua_AnalysisAlgorithmsCycleLines>(QPoint(25, 50), QPoint(35, 60), &context);
    // Makes sure that the cycle at 55 has been drawn, so that the miss in the last row shows a
    // line that is visible but not tested.
    QVERIFY(lines(drawn(cycles.get())).contains(QLine(55, 0, 55, 100)));
    double d = -1;
    QVERIFY(cycles->hitTest(press, &d));
    QVERIFY2(qAbs(d - distance) < 0.1, qPrintable(QString::number(d)));
    QCOMPARE(activeFlags({cycles->node1(), cycles->node2()}), active);
    // Only marked nodes take the 5 pixels: after a press near node2, node1 stays at 25 and node2
    // goes to 40.
    cycles->moveBy(QPoint(5, 0));
    QCOMPARE(cycles->node1()->attributes()->point.x(), active.at(0) == '1' ? 30 : 25);
    QCOMPARE(cycles->node2()->attributes()->point.x(), active.at(1) == '1' ? 40 : 35);
}

// Compares the spiral's arc records with the paths it painted, one path per arc in the same order,
// so a change to either side alone is noticed.
void tst_AnalysisAlgorithmFigures::spiralArcs()
{
    FakeChartContext context;
    auto spiral = spanned<KelvoAnalystLua_AnalysisAlgorithmsHilexs>(QPoint(100, 50), QPoint(130, 50), &context);
    const QStringList log = drawn(spiral.get());
    const auto arcs = spiral->arcs();
    const QStringList paths = log.filter(QRegularExpression("^path"));
    QCOMPARE(paths.size(), arcs.size());
    QVERIFY(arcs.size() >= 3);
    QCOMPARE(arcs.at(0).centre, QPoint(100, 50));
    QCOMPARE(arcs.at(0).radius, 30.0);
    QCOMPARE(arcs.at(0).startAngle, 0.0);
    // The farthest corner of the area from node1 is (200, 100): 111 pixels.
    for (int i = 0; i < arcs.size(); ++i) {
        const auto& arc = arcs.at(i);
        // Only the last arc may pass the farthest corner. Starting at 30 and growing by 1.618, the
        // radii are about 48.5, 78.5 and 127, so the fourth arc is the one that ends the spiral.
        QCOMPARE(arc.radius > 111.0, i == arcs.size() - 1);
        if (i > 0) {
            const double growth = arc.radius / arcs.at(i - 1).radius;
            QVERIFY2(qAbs(growth - 1.618) < 0.1, qPrintable(QString::number(growth)));
        }
        // A quarter turn counter-clockwise from the start angle, on the
        // circle around the record's centre.
        const auto onCircle = [&](double degrees) {
            const double a = qDegreesToRadians(degrees);
            // The sine is subtracted because y grows downwards on the screen while angles grow
            // counter-clockwise. The first arc starts at (130, 50) and ends at (100, 20).
            return QPointF(arc.centre.x() + arc.radius * std::cos(a), arc.centre.y() - arc.radius * std::sin(a));
        };
        // Split at spaces, a path entry has its bounds in fields 1 and 2, the start in 3, the end
        // in 4 and the fill in 5.
        const QStringList fields = paths.at(i).split(' ');
        const QPointF ends[] = {onCircle(arc.startAngle), onCircle(arc.startAngle + 90.0)};
        for (int e = 0; e < 2; ++e) {
            const QStringList xy = fields.at(3 + e).split(',');
            const QPointF at(xy.at(0).toInt(), xy.at(1).toInt());
            // Radius and end points lose their fractions separately, so each coordinate may be off
            // by about one pixel.
            QVERIFY2((at - ends[e]).manhattanLength() <= 2.0, qPrintable(paths.at(i)));
        }
        QCOMPARE(fields.at(5), QString("nofill"));
    }
    // Each arc starts where the one before ended, within truncation.
    const auto point = [](const QString& text) {
        return QPoint(text.section(',', 0, 0).toInt(), text.section(',', 1, 1).toInt());
    };
    for (int i = 1; i < paths.size(); ++i) {
        const QPoint gap = point(paths.at(i).section(' ', 3, 3)) - point(paths.at(i - 1).section(' ', 4, 4));
        QVERIFY2(gap.manhattanLength() <= 3, qPrintable(paths.at(i)));
    }

    // Nodes one diagonal pixel apart keep a radius of 1 pixel: still it ends.
    spiral->node2()->attributes()->point = QPoint(101, 51);
    drawn(spiral.get());
    // Such a small radius cannot be relied on to reach the farthest corner, so the number of arcs
    // is limited to 64 as well.
    QVERIFY(!spiral->arcs().isEmpty() && spiral->arcs().size() <= 64);
}

void tst_AnalysisAlgorithmFigures::spiralKeepsItsLastArcs()
{
    FakeChartContext context;
    auto spiral = spanned<KelvoAnalystLua_AnalysisAlgorithmsHilexs>(QPoint(100, 50), QPoint(130, 50), &context);
    // A new spiral has only node2 marked, so a drag would stretch it. The first hit on an arc
    // below replaces this with both nodes.
    QVERIFY(!spiral->node1()->attributes()->active);
    QVERIFY(spiral->node2()->attributes()->active);
    // Never drawn: its arcs are not there yet.
    double d = -1;
    spiral->hitTest(QPoint(121, 29), &d);
    QVERIFY(d >= 5.0);
    drawn(spiral.get());
    spiral->hitTest(QPoint(121, 29), &d);
    // (121, 29) is 29.7 from the centre, cut to 29, which is 1 less than the radius of 30. Its
    // direction is 45 degrees, inside the first arc's range of 0 to 90.
    QCOMPARE(d, 1.0);
    QCOMPARE(activeFlags({spiral->node1(), spiral->node2()}), QString("11"));
    // Outside the first quarter: not on that arc.
    spiral->hitTest(QPoint(79, 71), &d);
    // The same distance from node1, but at 225 degrees, where the first arc does not reach. A test
    // of the distance to the centre alone would count this as a hit.
    QVERIFY(d >= 5.0);

    // Ends together: the nodes alone are drawn, the arcs stay for hits.
    const int arcs = spiral->arcs().size();
    // Two pixels apart, the nodes count as one point. The drawing then leaves the stored arcs
    // untouched instead of clearing them, and the press below still finds the first one.
    spiral->node2()->attributes()->point = QPoint(102, 50);
    QCOMPARE(drawn(spiral.get()).size(), 2);
    QCOMPARE(spiral->arcs().size(), arcs);
    spiral->hitTest(QPoint(121, 29), &d);
    QCOMPARE(d, 1.0);
}

void tst_AnalysisAlgorithmFigures::badInputEnds_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<double>("space");
    QTest::addColumn<bool>("withPool");

    // Nodes at opposite ends are 2^25 apart, and the square of that, 2^50, does not fit a 32-bit
    // int, so lengths worked out in int would overflow.
    const int far = 1 << 24;
    const QRect area(0, 0, 200, 100);
    QTest::newRow("nodes at +2^24") << QPoint(far, far) << QPoint(far - 7, far - 3) << area << 8.0 << true;
    QTest::newRow("nodes at -2^24") << QPoint(-far, -far) << QPoint(-far + 9, -far + 2) << area << 8.0 << true;
    QTest::newRow("nodes at opposite ends") << QPoint(-far, far) << QPoint(far, -far) << area << 8.0 << true;
    QTest::newRow("nearly flat over 2^25") << QPoint(-far, 50) << QPoint(far, 51) << area << 8.0 << true;
    QTest::newRow("zero size") << QPoint(40, 40) << QPoint(40, 40) << area << 8.0 << true;
    // The tiny space would allow 200 / 0.001, about 200000 equal cycles, so here the one-pixel
    // period has to keep the number down to one line per column.
    QTest::newRow("one pixel wide") << QPoint(40, 40) << QPoint(41, 90) << area << 0.001 << true;
    QTest::newRow("null area") << QPoint(10, 10) << QPoint(60, 40) << QRect() << 8.0 << true;
    // No context is handed over in this row, so the figures have to draw and be pressed without
    // one; the area and space given here are not used by them.
    QTest::newRow("no pool") << QPoint(0, 0) << QPoint(0, 30) << QRect() << 0.0 << false;
    QTest::newRow("space 0") << QPoint(10, 10) << QPoint(60, 40) << area << 0.0 << true;
    QTest::newRow("space 0, one column") << QPoint(10, 10) << QPoint(10, 40) << area << 0.0 << true;
    QTest::newRow("space negative") << QPoint(10, 10) << QPoint(60, 40) << area << -8.0 << true;
    // Comparisons with NaN are false, so a loop or limit that only checks for a space of 0 or
    // below would let this value through.
    QTest::newRow("space NaN") << QPoint(10, 10) << QPoint(10, 40) << area << qQNaN() << true;
    QTest::newRow("space infinite") << QPoint(10, 10) << QPoint(60, 40) << area << qInf() << true;
}

// Drawing, hit tests and drags end with bounded output for input no user
// means; the sanitizer build runs these rows too.
void tst_AnalysisAlgorithmFigures::badInputEnds()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(QRect, area);
    QFETCH(double, space);
    QFETCH(bool, withPool);

    FakeChartContext context;
    context.m_area = area;
    context.m_space = space;
    // New figures are made for every row, so no stored lines, arcs or numbers carry over from one
    // row to the next.
    const std::function<KelvoAnalystLua_AnalysisAlgorithmsBase*()> makers[] = {
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs(QPoint()); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines(QPoint()); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsGannLine(QPoint()); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines(QPoint()); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsHilexs(QPoint()); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines(QPoint()); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsCycleLines(QPoint()); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsRectangle(QPoint()); },
        [] { return new KelvoAnalystLua_AnalysisAlgorithmsEllipse(QPoint()); },
        [] { return new Channel(QPoint()); },
    };
    for (const auto& make : makers) {
        std::unique_ptr<KelvoAnalystLua_AnalysisAlgorithmsBase> figure(make());
        if (withPool)
            figure->setPool(&context);
        QList<KelvoAnalystLua_Node*> nodes;
        // The nodes are reached through the concrete type: two for figures on the segment, three
        // for the channel.
        if (auto* line = dynamic_cast<Line*>(figure.get()))
            nodes = {line->node1(), line->node2()};
        if (auto* channel = dynamic_cast<Channel*>(figure.get()))
            nodes = {channel->node1(), channel->node2(), channel->node3()};
        // A figure that matches neither cast would have no nodes to place, so the row stops here
        // instead of going on to index an empty list.
        QVERIFY(!nodes.isEmpty());
        nodes.at(0)->attributes()->point = a;
        nodes.at(1)->attributes()->point = b;
        if (nodes.size() == 3)
            nodes.at(2)->attributes()->point = QPoint(b.x(), a.y());
        const QString what = figure->typeName();
        // The second round starts from dragged nodes and from whatever the first drawing stored,
        // which a single round would not cover.
        for (int round = 0; round < 2; ++round) {
            // Lines across a 200-pixel area, 46 Fibonacci numbers, 64 arcs.
            const QStringList log = drawn(figure.get());
            // The limit leaves room for one line per pixel column of the area plus node squares
            // and labels, and is far below what a runaway loop would produce.
            QVERIFY2(log.size() <= 250, qPrintable(what + ": " + QString::number(log.size())));
            // Presses both nodes, the origin where undrawn lines are stored, a point in the middle
            // and one mirrored far across the axis.
            for (const QPoint& p : {a, b, QPoint(0, 0), QPoint(100, 50), QPoint(-a.x(), a.y())}) {
                double d = -1;
                QVERIFY(figure->hitTest(p, &d));
                // Still -1 would mean that no distance was written. NaN is accepted as a result
                // for these inputs.
                QVERIFY2(d >= 0.0 || std::isnan(d), qPrintable(what));
            }
            // Moves the nodes that the last press of the round left marked, which may be none.
            figure->moveBy(QPoint(3, -3));
        }
    }
}

void tst_AnalysisAlgorithmFigures::rasterPaintsAsQPainter_data()
{
    QTest::addColumn<Figure>("figure");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QPoint>("translation");

    using Box = KelvoAnalystLua_AnalysisAlgorithmsRectangle;
    using Ellipse = KelvoAnalystLua_AnalysisAlgorithmsEllipse;
    // Spans drawn leftwards and upwards give negative widths and heights, and the ones over the
    // edges reach past both the area and the image, so they need clipping.
    const struct
    {
        const char* name;
        Figure figure;
    } figures[] = {
        {"box", maker<Box>(QPoint(10, 10), QPoint(110, 60))},
        {"box drawn leftwards and upwards", maker<Box>(QPoint(150, 80), QPoint(30, 20))},
        {"box over the area's edges", maker<Box>(QPoint(-50, -30), QPoint(250, 130))},
        {"ellipse", maker<Ellipse>(QPoint(10, 10), QPoint(110, 60))},
        {"ellipse drawn leftwards and upwards", maker<Ellipse>(QPoint(151, 83), QPoint(30, 20))},
        {"ellipse over the area's edges", maker<Ellipse>(QPoint(-50, -30), QPoint(250, 130))},
        {"equal cycles 8 apart", maker<KelvoAnalystLua_AnalysisAlgorithmsCycleLines>(QPoint(20, 50), QPoint(28, 60))},
        {"retracement levels", maker<KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines>(QPoint(20, 30), QPoint(150, 90))},
        {"time cycles", maker<KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines>(QPoint(20, 30), QPoint(28, 40))},
    };
    // Nine figures, two formats and two translations make 36 rows.
    for (const auto& f : figures) {
        for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            const char* formatName = format == QImage::Format_RGB32 ? "rgb32" : "premultiplied";
            QTest::addRow("%s, %s", f.name, formatName) << f.figure << format << QPoint();
            // An offset of (17, 9) shows whether direct pixel writing follows the painter's
            // transformation; without it, untransformed coordinates would give the same pixels.
            QTest::addRow("%s, %s, translated", f.name, formatName) << f.figure << format << QPoint(17, 9);
        }
    }
}

// On a raster image the figures write their large fills and axis-parallel
// lines directly: the pixels are those of QPainter drawing the same calls
// (recorded in a picture and played back).
void tst_AnalysisAlgorithmFigures::rasterPaintsAsQPainter()
{
    QFETCH(Figure, figure);
    QFETCH(QImage::Format, format);
    QFETCH(QPoint, translation);

    FakeChartContext context;
    context.m_area = QRect(0, 0, 200, 100);
    const std::unique_ptr<Line> drawnFigure = figure(&context);
    // The noise makes every pixel's blending depend on what is underneath; on a plain background a
    // wrong composition mode could go unnoticed.
    const QImage background = noise(format);

    // A picture has no pixels to write to, so the figure has to issue ordinary painter calls here,
    // and playing them back lets QPainter produce the expected image.
    QPicture calls;
    QPainter recorder(&calls);
    drawnFigure->draw(&recorder);
    recorder.end();
    QImage expected = background;
    QPainter player(&expected);
    // Set on the player and not on the recorder, so the same recorded calls are shifted exactly as
    // the painter below shifts the direct drawing.
    player.translate(translation);
    player.drawPicture(0, 0, calls);
    player.end();

    // QImage copies share their pixels until one is painted on, so expected and actual start equal
    // and background itself stays unchanged.
    QImage actual = background;
    QPainter painter(&actual);
    painter.translate(translation);
    drawnFigure->draw(&painter);
    painter.end();

    // Without this check a figure that draws nothing would pass, as both images would still equal
    // the background.
    QVERIFY(actual != background);
    // Compares pixel by pixel instead of whole images, so that a failure names the first differing
    // position and both colours in hexadecimal.
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QString("(%1, %2): %3 against %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(actual.pixel(x, y), 8, 16, QChar('0'))
                                     .arg(expected.pixel(x, y), 8, 16, QChar('0'))));
        }
    }
}

// Creates the application object that fonts and painting need and runs the slots. The moc file is
// included below because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(tst_AnalysisAlgorithmFigures)

#include "tst_AnalysisAlgorithmFigures.moc"
