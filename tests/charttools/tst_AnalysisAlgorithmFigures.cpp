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
    std::unique_ptr<T> figure(new T(a));
    figure->setPool(context);
    figure->node1()->attributes()->point = a;
    figure->node2()->attributes()->point = b;
    return figure;
}

QStringList drawn(KelvoAnalystLua_AnalysisAlgorithmsInterface* figure)
{
    KelvoTest_RecordingPaintDevice device(600, 600);
    QPainter painter(&device);
    figure->draw(&painter);
    painter.end();
    return device.log();
}

// The lines of a log as (x1, y1, x2, y2).
QList<QLine> lines(const QStringList& log)
{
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
    QString flags;
    for (KelvoAnalystLua_Node* node : nodes)
        flags += node->attributes()->active ? '1' : '0';
    return flags;
}

} // namespace

// The figures on the segment and the channel: what each draws, what its hit
// test finds and what a drag then moves.
class tst_AnalysisAlgorithmFigures : public QObject
{
    Q_OBJECT

private slots:
    void classesAndSerials_data();
    void classesAndSerials();
    void boxDrawsAndIsHitInside_data();
    void boxDrawsAndIsHitInside();
    void ellipseIsHitInItsBoxCorners();
    void channelMirrorsItsParallel();
    void channelPresses_data();
    void channelPresses();
    void channelWithCoincidingEndsDrawsItsNodes();
    void fibonacciCircles();
    void retracementLevels();
    void gannFanAims();
    void speedResistanceSteps_data();
    void speedResistanceSteps();
    void fibonacciTimeCycles();
    void equalCycles_data();
    void equalCycles();
    void spiralKeepsItsLastArcs();
};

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
    const int segments = Line(QPoint()).serialCount();
    std::unique_ptr<KelvoAnalystLua_AnalysisAlgorithmsBase> first(makers[type - 2]());
    const int own = first->serialCount();
    std::unique_ptr<KelvoAnalystLua_AnalysisAlgorithmsInterface> second(first->clone(QPoint(7, 8)));
    QCOMPARE(second->type(), type);
    QCOMPARE(second->typeName(), typeName);
    QCOMPARE(second->attributes()->serial, own);
    QCOMPARE(first->serialCount(), own + 1);
    QCOMPARE(second->displayName(), typeName + QString::number(own));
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
    QTest::newRow("outside: node1's distance") << QPoint(200, 35) << 191.0 << "00";
    QTest::newRow("near node2 alone") << QPoint(113, 63) << 0.0 << "01";
    QTest::newRow("near node1: its distance") << QPoint(13, 14) << 5.0 << "10";
}

void tst_AnalysisAlgorithmFigures::boxDrawsAndIsHitInside()
{
    QFETCH(QPoint, p);
    QFETCH(double, distance);
    QFETCH(QString, active);

    FakeChartContext context;
    auto box = spanned<KelvoAnalystLua_AnalysisAlgorithmsRectangle>(QPoint(10, 10), QPoint(110, 60), &context);
    QVERIFY(drawn(box.get()).contains("rect 10,10 109,59 #ff0000 w0 s1"));
    double d = -1;
    QVERIFY(box->hitTest(p, &d));
    QCOMPARE(d, distance);
    QCOMPARE(activeFlags({box->node1(), box->node2()}), active);
}

void tst_AnalysisAlgorithmFigures::ellipseIsHitInItsBoxCorners()
{
    FakeChartContext context;
    auto ellipse = spanned<KelvoAnalystLua_AnalysisAlgorithmsEllipse>(QPoint(10, 10), QPoint(110, 60), &context);
    double d = -1;
    ellipse->hitTest(QPoint(104, 14), &d);
    QCOMPARE(d, 0.0);
    QCOMPARE(activeFlags({ellipse->node1(), ellipse->node2()}), QString("11"));
    // Filled, without an outline: the node squares are all that is stroked.
    const QStringList log = drawn(ellipse.get());
    QCOMPARE(log.filter("rect").size(), 2);
    QVERIFY(log.filter("line").isEmpty() && log.filter("ellipse").isEmpty());
}

void tst_AnalysisAlgorithmFigures::channelMirrorsItsParallel()
{
    FakeChartContext context;
    context.m_area = QRect(0, 0, 400, 400);
    auto channel = spanned<Channel>(QPoint(100, 200), QPoint(200, 100), &context);
    // 30 pixels below the rising main line x + y = 300.
    channel->node3()->attributes()->point = QPoint(171, 171);
    const QList<QLine> drawnLines = lines(drawn(channel.get()));
    QCOMPARE(drawnLines.size(), 3);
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
    QTest::newRow("on the mirrored parallel: all") << QPoint(171, 171) << QPoint(129, 129) << "111";
    QTest::newRow("near node2 with node3 in reach: node2 alone") << QPoint(203, 100) << QPoint(201, 100) << "010";
    QTest::newRow("near node1") << QPoint(171, 171) << QPoint(98, 200) << "100";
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
    drawn(channel.get());
    double d = -1;
    QVERIFY(channel->hitTest(press, &d));
    QCOMPARE(activeFlags({channel->node1(), channel->node2(), channel->node3()}), active);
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

void tst_AnalysisAlgorithmFigures::fibonacciCircles()
{
    FakeChartContext context;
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
    QCOMPARE(circles, (QStringList{"67,67 66x66", "62,62 76x76", "50,50 100x100", "39,39 122x122", "34,34 132x132"}));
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
    context.m_area = QRect(0, 0, 400, 400);
    auto levels = spanned<KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines>(QPoint(300, 100), QPoint(350, 300), &context);
    QList<int> rows;
    for (const QLine& line : lines(drawn(levels.get()))) {
        if (line.p1().x() == 0 && line.p2().x() == 400 && line.p1().y() == line.p2().y())
            rows << line.p1().y();
    }
    QCOMPARE(rows, (QList<int>{300, 252, 223, 200, 176, 100}));
    // Far left of the nodes, at the height of a level.
    double d = -1;
    levels->hitTest(QPoint(5, 223), &d);
    QVERIFY2(d < 1.0, qPrintable(QString::number(d)));
    QCOMPARE(activeFlags({levels->node1(), levels->node2()}), QString("11"));
}

void tst_AnalysisAlgorithmFigures::gannFanAims()
{
    FakeChartContext context;
    context.m_area = QRect(0, 0, 400, 400);
    auto fan = spanned<KelvoAnalystLua_AnalysisAlgorithmsGannLine>(QPoint(100, 200), QPoint(110, 190), &context);
    const QList<QLine> rays = lines(drawn(fan.get()));
    // The segment, its extension and the eight rays.
    QCOMPARE(rays.size(), 10);
    const QPoint aims[] = {{120, 190}, {130, 190}, {140, 190}, {180, 190},
                           {110, 180}, {110, 170}, {110, 160}, {110, 120}};
    for (int i = 0; i < 8; ++i) {
        const QLine ray = rays.at(i + 2);
        QCOMPARE(ray.p1(), QPoint(100, 200));
        // The aim lies on the ray, within truncation.
        const QPointF v = ray.p2() - ray.p1();
        const QPointF w = aims[i] - ray.p1();
        const double off = std::fabs(v.x() * w.y() - v.y() * w.x()) / std::hypot(v.x(), v.y());
        QVERIFY2(off < 1.0, qPrintable(QString("aim %1: %2").arg(i).arg(off)));
    }
}

void tst_AnalysisAlgorithmFigures::speedResistanceSteps_data()
{
    QTest::addColumn<QPoint>("node2");
    QTest::addColumn<QList<int>>("columns");

    QTest::newRow("dx 10: step 2") << QPoint(110, 190) << QList<int>{102, 104, 106};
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
        if (line.p1().x() == line.p2().x() && line.p1().y() == 190 && line.p2().y() == 200)
            found << line.p1().x();
    }
    QCOMPARE(found, columns);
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
    for (const QLine& line : lines(drawn(cycles.get())))
        columns << line.p1().x();
    QCOMPARE(columns, (QList<int>{0, 20, 40, 60, 100, 160}));
    QStringList labels;
    for (const QString& entry : drawn(cycles.get()).filter("text"))
        labels << entry.section('\'', 1, 1);
    QCOMPARE(labels, (QStringList{"0", "1", "2", "3", "5", "8"}));
    cycles->hitTest(QPoint(100, 30), &d);
    QCOMPARE(d, 0.0);
    QCOMPARE(activeFlags({cycles->node1(), cycles->node2()}), QString("11"));

    // A negative space: the lines 0 and 1 alone.
    context.m_space = -1.0;
    QCOMPARE(lines(drawn(cycles.get())).size(), 2);
}

void tst_AnalysisAlgorithmFigures::equalCycles_data()
{
    QTest::addColumn<int>("x1");
    QTest::addColumn<double>("space");
    QTest::addColumn<QList<int>>("columns");

    QList<int> everyTen;
    for (int x = 5; x <= 200; x += 10)
        everyTen << x;
    QTest::newRow("node1 at left + 25: from left + 5 every 10") << 25 << 8.0 << everyTen;
    QTest::newRow("node1 left of the area: the first in phase inside") << -25 << 8.0 << everyTen;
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
    auto cycles = spanned<KelvoAnalystLua_AnalysisAlgorithmsCycleLines>(QPoint(x1, 50), QPoint(x1 + 10, 60), &context);
    QList<int> found;
    for (const QLine& line : lines(drawn(cycles.get()))) {
        QCOMPARE(line.p1().y(), 0);
        QCOMPARE(line.p2().y(), 100);
        found << line.p1().x();
    }
    QCOMPARE(found, columns);
}

void tst_AnalysisAlgorithmFigures::spiralKeepsItsLastArcs()
{
    FakeChartContext context;
    auto spiral = spanned<KelvoAnalystLua_AnalysisAlgorithmsHilexs>(QPoint(100, 50), QPoint(130, 50), &context);
    QVERIFY(!spiral->node1()->attributes()->active);
    QVERIFY(spiral->node2()->attributes()->active);
    // Never drawn: its arcs are not there yet.
    double d = -1;
    spiral->hitTest(QPoint(121, 29), &d);
    QVERIFY(d >= 5.0);
    drawn(spiral.get());
    spiral->hitTest(QPoint(121, 29), &d);
    QCOMPARE(d, 1.0);
    QCOMPARE(activeFlags({spiral->node1(), spiral->node2()}), QString("11"));
    // Outside the first quarter: not on that arc.
    spiral->hitTest(QPoint(79, 71), &d);
    QVERIFY(d >= 5.0);

    // Ends together: the nodes alone are drawn, the arcs stay for hits.
    spiral->node2()->attributes()->point = QPoint(102, 50);
    QCOMPARE(drawn(spiral.get()).size(), 2);
    spiral->hitTest(QPoint(121, 29), &d);
    QCOMPARE(d, 1.0);
}

QTEST_MAIN(tst_AnalysisAlgorithmFigures)

#include "tst_AnalysisAlgorithmFigures.moc"
