/*
 * Checks direct pixel writes against QPainter by drawing the same primitive both ways over the
 * same noise and requiring identical images. The _data slots feed their cases through
 * forFormatsAndSetups(), and the matching tests hand compare() a direct route and a QPainter
 * route. The other tests cover refusals: a raster that is not direct for a given painter, or a
 * draw call that returns false and leaves the image untouched for QPainter to draw on. The last
 * test repeats the comparison on screen, with a child widget painting in its window.
 */
#include "AnalysisAlgorithmRaster.h"
#include "KelvoTest_WaitFor.h"

#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QRandomGenerator>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace {

using Paint = std::function<void(QPainter*)>;

// Pixels of every value: opaque for RGB32; for premultiplied ARGB clear,
// translucent, opaque and invalid ones.
QImage noise(QImage::Format format, const QSize& size = QSize(90, 70))
{
    QImage image(size, format);
    // The fixed seed makes every call with the same format and size return the same image.
    // widgetBackingStore() relies on this, as its two windows each make their own background and
    // the grabs are then compared.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 value = random.generate();
            if (format == QImage::Format_RGB32) {
                row[x] = value | 0xff000000u;
            } else if (x % 4 == 3) {
                // Not validly premultiplied (a channel above alpha), as
                // careless code may leave it.
                row[x] = value;
            } else {
                // Columns repeat in fours: x 0 is opaque, x 1 clear, x 2 takes its alpha from the
                // random top byte, and x 3 was handled above. Each blend is thus met on every row.
                const int alpha = x % 4 == 0 ? 255 : x % 4 == 1 ? 0 : int(value >> 24);
                row[x] = qPremultiply(qRgba(qRed(value), qGreen(value), qBlue(value), alpha));
            }
        }
    }
    return image;
}

// The painter's state the cases set up before drawing.
struct Setup
{
    QPoint translation;
    // A default QRect is null and means no clip at all, not an empty one.
    QRect clip;
};

QImage painted(QImage image, const Setup& setup, const Paint& paint)
{
    QPainter painter(&image);
    painter.translate(setup.translation);
    // The clip is set after the translation and in the translated coordinates, so it moves along.
    // With translation (-5, 9) and clip (0, 0, 31, 22) the pixels that can change are x 0 to 25
    // and y 9 to 30. Swapping the two calls would shift the clip.
    if (!setup.clip.isNull())
        painter.setClipRect(setup.clip);
    paint(&painter);
    painter.end();
    return image;
}

// Where two images differ first, for the failure message.
QByteArray firstDifference(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QString("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16, QChar('0'))
                    .arg(b.pixel(x, y), 8, 16, QChar('0'))
                    .toLatin1();
        }
    }
    return QByteArray("none");
}

// Calls `add`(row name, format, setup) for both formats and four painter
// set-ups: plain, translated, clipped, both.
void forFormatsAndSetups(const char* name, const std::function<void(const QByteArray&, QImage::Format, const Setup&)>& add)
{
    const struct
    {
        const char* name;
        Setup setup;
    } setups[] = {
        {"plain", {}},
        {"translated", {QPoint(13, -7), QRect()}},
        {"clipped", {QPoint(), QRect(12, 15, 20, 10)}},
        {"translated and clipped", {QPoint(-5, 9), QRect(0, 0, 31, 22)}},
    };
    // Each case becomes eight rows, two formats times four set-ups, with names such as "blue box,
    // plain, rgb32".
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const auto& s : setups)
            add(QByteArray(name) + ", " + s.name + (format == QImage::Format_RGB32 ? ", rgb32" : ", premultiplied"),
                format, s.setup);
    }
}

// Both routes drawn over the same noise: the direct writes (which must be
// direct here) and QPainter's own drawing.
void compare(QImage::Format format, const Setup& setup, const std::function<void(const AnalysisAlgorithmRaster&)>& direct,
             const Paint& reference)
{
    // painted() takes its image by value, so both routes start from this same background and
    // neither sees the other's pixels.
    const QImage background = noise(format);
    const QImage expected = painted(background, setup, reference);
    bool wasDirect = false;
    const QImage actual = painted(background, setup, [&](QPainter* painter) {
        // The raster is built inside the callback, when the translation and clip are already on
        // the painter.
        const AnalysisAlgorithmRaster raster(painter);
        wasDirect = raster.isDirect();
        direct(raster);
    });
    // Without this check a raster that refused the painter would show up only as a pixel
    // difference. A failing QVERIFY returns from the function it stands in and no further, so the
    // callers have nothing left to do after compare().
    QVERIFY(wasDirect);
    QVERIFY2(actual == expected, firstDifference(actual, expected).constData());
}

} // namespace

// These have to stand at global scope, because the macro specialises a Qt template. addColumn()
// and QFETCH need the types known to the meta-type system.
Q_DECLARE_METATYPE(QImage::Format)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Paint)

// The direct pixel writes against what QPainter itself draws for the same
// primitive, pixel for pixel, and the painters they refuse.
class tst_AnalysisAlgorithmRaster : public QObject
{
    Q_OBJECT

private slots:
    void differenceRectAsQPainter_data();
    void differenceRectAsQPainter();
    void ellipseSpansAsQPainter_data();
    void ellipseSpansAsQPainter();
    void axisLinesAsQPainter_data();
    void axisLinesAsQPainter();
    void columnsAsQPainter_data();
    void columnsAsQPainter();
    void linesLeftToQPainter_data();
    void linesLeftToQPainter();
    void directOnlyWherePixelsAreKnown_data();
    void directOnlyWherePixelsAreKnown();
    void notDirectWithoutOwnPixels();
    void translucentFillsLeftToQPainter();
    void widgetBackingStore();
};

void tst_AnalysisAlgorithmRaster::differenceRectAsQPainter_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QColor>("color");

    // An opaque Difference fill gives |destination - source| per channel: white inverts all three,
    // blue inverts blue alone, and 200 over 50 leaves 150. "far out" starts at -2^24 and is 2^25
    // wide, so its edges still fit an int after translation.
    const struct
    {
        const char* name;
        QRect rect;
        QColor color;
    } cases[] = {
        {"blue box", QRect(5, 7, 40, 30), Qt::blue},
        {"white box", QRect(5, 7, 40, 30), Qt::white},
        {"mixed colour", QRect(20, 3, 51, 44), QColor(200, 100, 50)},
        {"negative size", QRect(50, 40, -30, -20), Qt::blue},
        {"zero width", QRect(10, 10, 0, 20), Qt::blue},
        {"one pixel", QRect(33, 21, 1, 1), QColor(1, 2, 3)},
        {"over every edge", QRect(-20, -10, 200, 150), QColor(128, 128, 128)},
        {"outside", QRect(200, 300, 40, 30), Qt::blue},
        {"far out", QRect(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25), Qt::blue},
    };
    for (const auto& c : cases) {
        forFormatsAndSetups(c.name, [&](const QByteArray& row, QImage::Format format, const Setup& setup) {
            QTest::newRow(row.constData()) << format << setup << c.rect << c.color;
        });
    }
}

void tst_AnalysisAlgorithmRaster::differenceRectAsQPainter()
{
    QFETCH(QImage::Format, format);
    QFETCH(Setup, setup);
    QFETCH(QRect, rect);
    QFETCH(QColor, color);

    compare(
        format, setup, [&](const AnalysisAlgorithmRaster& raster) { QVERIFY(raster.differenceRect(rect, color)); },
        [&](QPainter* painter) {
            painter->setCompositionMode(QPainter::CompositionMode_Difference);
            // Without this the default pen would outline the rectangle and touch one more pixel
            // column and row than the fill.
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            painter->drawRect(rect);
        });
}

void tst_AnalysisAlgorithmRaster::ellipseSpansAsQPainter_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QSize>("size");

    // The sign of a size gives the direction from the origin: (60, 10) with width -40 spans x 20
    // to 60, and (15, 60) with height -21 spans y 39 to 60. The zero width is a valid input too,
    // for which ellipseSpans() still has to return true.
    const struct
    {
        const char* name;
        QPoint origin;
        QSize size;
    } cases[] = {
        {"wide", QPoint(4, 6), QSize(70, 40)},
        {"tall and thin", QPoint(30, 2), QSize(3, 60)},
        {"odd sizes", QPoint(11, 13), QSize(37, 29)},
        {"one pixel", QPoint(20, 20), QSize(1, 1)},
        {"no width", QPoint(20, 20), QSize(0, 30)},
        {"drawn leftwards", QPoint(60, 10), QSize(-40, 30)},
        {"drawn upwards", QPoint(15, 60), QSize(37, -21)},
        {"over the edges", QPoint(-30, -20), QSize(150, 110)},
    };
    for (const auto& c : cases) {
        forFormatsAndSetups(c.name, [&](const QByteArray& row, QImage::Format format, const Setup& setup) {
            QTest::newRow(row.constData()) << format << setup << c.origin << c.size;
        });
    }
}

void tst_AnalysisAlgorithmRaster::ellipseSpansAsQPainter()
{
    QFETCH(QImage::Format, format);
    QFETCH(Setup, setup);
    QFETCH(QPoint, origin);
    QFETCH(QSize, size);

    QVector<AnalysisAlgorithmRaster::Span> spans;
    // The spans are computed from the size alone and placed by differenceSpans() with the origin,
    // so one set can serve several positions. Image edges and clip come into play only at that
    // second step.
    QVERIFY(AnalysisAlgorithmRaster::ellipseSpans(size.width(), size.height(), &spans));
    const QColor color(Qt::blue);
    compare(
        format, setup, [&](const AnalysisAlgorithmRaster& raster) { QVERIFY(raster.differenceSpans(spans, origin, color)); },
        [&](QPainter* painter) {
            painter->setCompositionMode(QPainter::CompositionMode_Difference);
            QPainterPath path;
            path.addEllipse(QRectF(origin.x(), origin.y(), size.width(), size.height()));
            painter->fillPath(path, color);
        });
}

void tst_AnalysisAlgorithmRaster::axisLinesAsQPainter_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QLine>("line");
    QTest::addColumn<QPen>("pen");

    const QPen cosmetic(QBrush(Qt::red), 0, Qt::SolidLine);
    const QPen wide(QBrush(QColor(10, 200, 30)), 1, Qt::SolidLine);
    // Both directions are listed because the ends may come in either order. "left of the image" is
    // invisible at x -3, but the translation by 13 brings it to x 10, where it has to appear.
    const struct
    {
        const char* name;
        QLine line;
        QPen pen;
    } cases[] = {
        {"down", QLine(20, 3, 20, 50), cosmetic},
        {"up", QLine(21, 50, 21, 3), cosmetic},
        {"rightwards", QLine(2, 17, 80, 17), cosmetic},
        {"leftwards", QLine(80, 18, 2, 18), cosmetic},
        {"width 1", QLine(25, 1, 25, 60), wide},
        {"across the image", QLine(-10, 30, 200, 30), cosmetic},
        {"from far out", QLine(40, -(1 << 24), 40, 1 << 24), cosmetic},
        {"left of the image", QLine(-3, 0, -3, 60), cosmetic},
    };
    for (const auto& c : cases) {
        forFormatsAndSetups(c.name, [&](const QByteArray& row, QImage::Format format, const Setup& setup) {
            QTest::newRow(row.constData()) << format << setup << c.line << c.pen;
        });
    }
}

void tst_AnalysisAlgorithmRaster::axisLinesAsQPainter()
{
    QFETCH(QImage::Format, format);
    QFETCH(Setup, setup);
    QFETCH(QLine, line);
    QFETCH(QPen, pen);

    compare(
        format, setup,
        [&](const AnalysisAlgorithmRaster& raster) {
            // The pen is the painter's, as the figures set it.
            QVERIFY(raster.drawAxisLine(line, pen));
        },
        [&](QPainter* painter) {
            painter->setPen(pen);
            painter->drawLine(line);
        });
}

void tst_AnalysisAlgorithmRaster::columnsAsQPainter_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QVector<int>>("xs");
    QTest::addColumn<QLine>("span");

    // Runs from -20 to 116 in steps of 8, 18 columns in all. The image is 90 wide, so some fall
    // outside on each side.
    QVector<int> everyEight;
    for (int x = -20; x < 120; x += 8)
        everyEight << x;
    // Only the y values of the span are used; its x is always 0. The repeated 50 draws one column
    // twice, which has to look like drawing it once since the pen is opaque.
    const struct
    {
        const char* name;
        QVector<int> xs;
        QLine span;
    } cases[] = {
        {"every 8 px, some outside", everyEight, QLine(0, 4, 0, 61)},
        {"upwards, unordered", QVector<int>{50, 3, 50, 27}, QLine(0, 55, 0, 5)},
        {"from far out", QVector<int>{10, 60}, QLine(0, -(1 << 24), 0, 1 << 24)},
        {"none", QVector<int>{}, QLine(0, 0, 0, 40)},
    };
    for (const auto& c : cases) {
        forFormatsAndSetups(c.name, [&](const QByteArray& row, QImage::Format format, const Setup& setup) {
            QTest::newRow(row.constData()) << format << setup << c.xs << c.span;
        });
    }
}

void tst_AnalysisAlgorithmRaster::columnsAsQPainter()
{
    QFETCH(QImage::Format, format);
    QFETCH(Setup, setup);
    QFETCH(QVector<int>, xs);
    QFETCH(QLine, span);

    const QPen pen(QBrush(QColor(20, 40, 250)), 0, Qt::SolidLine);
    compare(
        format, setup,
        [&](const AnalysisAlgorithmRaster& raster) { QVERIFY(raster.drawColumns(xs, span.y1(), span.y2(), pen)); },
        [&](QPainter* painter) {
            painter->setPen(pen);
            for (int x : xs)
                painter->drawLine(x, span.y1(), x, span.y2());
        });
}

// Each row differs in one respect from a line the raster accepts. The flat cap matters because
// Qt's default square cap includes the end pixel, while the last row changes the painter's
// composition mode and leaves the pen alone.
void tst_AnalysisAlgorithmRaster::linesLeftToQPainter_data()
{
    QTest::addColumn<QLine>("line");
    QTest::addColumn<QPen>("pen");
    QTest::addColumn<int>("mode");

    const QLine column(20, 3, 20, 50);
    const QPen solid(QBrush(Qt::red), 0, Qt::SolidLine);
    const int sourceOver = QPainter::CompositionMode_SourceOver;
    QPen flat = solid;
    flat.setCapStyle(Qt::FlatCap);
    QTest::newRow("slanted") << QLine(3, 4, 50, 40) << solid << sourceOver;
    QTest::newRow("a point") << QLine(20, 20, 20, 20) << solid << sourceOver;
    QTest::newRow("dashed") << column << QPen(QBrush(Qt::red), 0, Qt::DashLine) << sourceOver;
    QTest::newRow("two pixels wide") << column << QPen(QBrush(Qt::red), 2, Qt::SolidLine) << sourceOver;
    QTest::newRow("translucent") << column << QPen(QBrush(QColor(255, 0, 0, 100)), 0, Qt::SolidLine) << sourceOver;
    QTest::newRow("pattern") << column << QPen(QBrush(Qt::red, Qt::Dense4Pattern), 0, Qt::SolidLine) << sourceOver;
    QTest::newRow("flat cap") << column << flat << sourceOver;
    QTest::newRow("xor") << column << solid << int(QPainter::CompositionMode_Xor);
}

void tst_AnalysisAlgorithmRaster::linesLeftToQPainter()
{
    QFETCH(QLine, line);
    QFETCH(QPen, pen);
    QFETCH(int, mode);

    QImage image = noise(QImage::Format_RGB32);
    // copy() is deep, so writes that reach the image's memory directly cannot change the reference
    // as well.
    const QImage before = image.copy();
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode(mode));
    const AnalysisAlgorithmRaster raster(&painter);
    // The painter is acceptable in every row, even with Xor set; it is the individual call that
    // has to refuse.
    QVERIFY(raster.isDirect());
    QVERIFY(!raster.drawAxisLine(line, pen));
    // drawColumns() can express only vertical lines with some length, so the slanted line and the
    // point are left out here.
    if (line.x1() == line.x2() && line.y1() != line.y2())
        QVERIFY(!raster.drawColumns({line.x1()}, line.y1(), line.y2(), pen));
    painter.end();
    QCOMPARE(image, before);
}

void tst_AnalysisAlgorithmRaster::directOnlyWherePixelsAreKnown_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<Paint>("setUp");
    QTest::addColumn<bool>("direct");

    const Paint none = [](QPainter*) {};
    QTest::newRow("rgb32") << QImage::Format_RGB32 << none << true;
    QTest::newRow("premultiplied") << QImage::Format_ARGB32_Premultiplied << none << true;
    QTest::newRow("argb32 not premultiplied") << QImage::Format_ARGB32 << none << false;
    QTest::newRow("16 bits") << QImage::Format_RGB16 << none << false;
    // Nearly all drawing would land below a 40 pixel high image, yet the raster stays direct:
    // being off the image is a matter of clipping.
    QTest::newRow("whole-pixel translation") << QImage::Format_RGB32
                                             << Paint([](QPainter* p) { p->translate(-7, 300); }) << true;
    QTest::newRow("half-pixel translation") << QImage::Format_RGB32
                                            << Paint([](QPainter* p) { p->translate(0.5, 0); }) << false;
    QTest::newRow("scaled") << QImage::Format_RGB32 << Paint([](QPainter* p) { p->scale(2, 2); }) << false;
    // A quarter turn maps whole pixels to whole pixels, but it is refused like any other rotation.
    QTest::newRow("rotated") << QImage::Format_RGB32 << Paint([](QPainter* p) { p->rotate(90); }) << false;
    QTest::newRow("antialiased") << QImage::Format_RGB32
                                 << Paint([](QPainter* p) { p->setRenderHint(QPainter::Antialiasing); }) << false;
    QTest::newRow("half opacity") << QImage::Format_RGB32 << Paint([](QPainter* p) { p->setOpacity(0.5); })
                                  << false;
    QTest::newRow("rectangle clip") << QImage::Format_RGB32
                                    << Paint([](QPainter* p) { p->setClipRect(QRect(3, 4, 10, 10)); }) << true;
    QTest::newRow("half-pixel clip") << QImage::Format_RGB32
                                     << Paint([](QPainter* p) { p->setClipRect(QRectF(3.5, 4, 10, 10)); }) << false;
    // A rectangular clip on whole pixels is accepted; this one has a curved edge and is not.
    QTest::newRow("ellipse clip") << QImage::Format_RGB32 << Paint([](QPainter* p) {
        QPainterPath path;
        path.addEllipse(QRectF(0, 0, 40, 30));
        p->setClipPath(path);
    }) << false;
}

void tst_AnalysisAlgorithmRaster::directOnlyWherePixelsAreKnown()
{
    QFETCH(QImage::Format, format);
    QFETCH(Paint, setUp);
    QFETCH(bool, direct);

    QImage image(60, 40, format);
    image.fill(Qt::white);
    QPainter painter(&image);
    setUp(&painter);
    QCOMPARE(AnalysisAlgorithmRaster(&painter).isDirect(), direct);
}

// Painters the raster cannot write through: none, an idle one, one that
// records.
void tst_AnalysisAlgorithmRaster::notDirectWithoutOwnPixels()
{
    // A null painter is a valid argument and gives a raster that is not direct. The idle painter
    // has no device, and QPicture stores drawing commands instead of pixels.
    QCOMPARE(AnalysisAlgorithmRaster(nullptr).isDirect(), false);
    QPainter idle;
    QCOMPARE(AnalysisAlgorithmRaster(&idle).isDirect(), false);

    QPicture picture;
    QPainter recording(&picture);
    QCOMPARE(AnalysisAlgorithmRaster(&recording).isDirect(), false);
    recording.end();
}

// Translucent Difference fills are QPainter's: nothing written directly.
void tst_AnalysisAlgorithmRaster::translucentFillsLeftToQPainter()
{
    QImage image = noise(QImage::Format_ARGB32_Premultiplied);
    const QImage before = image.copy();
    QPainter painter(&image);
    const AnalysisAlgorithmRaster raster(&painter);
    QVERIFY(raster.isDirect());
    QVector<AnalysisAlgorithmRaster::Span> spans;
    QVERIFY(AnalysisAlgorithmRaster::ellipseSpans(40, 30, &spans));
    // The second colour has alpha 0 and would change nothing, but it is refused too: any alpha
    // below 255 in this list goes back to the caller.
    for (const QColor& color : {QColor(0, 0, 255, 128), QColor(90, 10, 200, 0)}) {
        QVERIFY(!raster.differenceRect(QRect(2, 3, 40, 30), color));
        QVERIFY(!raster.differenceSpans(spans, QPoint(2, 3), color));
    }
    painter.end();
    QCOMPARE(image, before);
}

// A child widget painting into its window's backing store: the widget's
// offset in the window and the repainted part (the system clip) count.
void tst_AnalysisAlgorithmRaster::widgetBackingStore()
{
    class Window : public QWidget
    {
    public:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.drawImage(0, 0, background);
        }
        QImage background = noise(QImage::Format_RGB32, QSize(200, 140));
    };
    class Child : public QWidget
    {
    public:
        using QWidget::QWidget;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            const AnalysisAlgorithmRaster raster(&painter);
            // Recorded on the QPainter route as well, where the raster is built but not used for
            // drawing.
            wasDirect = raster.isDirect();
            if (direct) {
                raster.differenceRect(box, Qt::blue);
                raster.drawAxisLine(column, pen);
            } else {
                painter.setCompositionMode(QPainter::CompositionMode_Difference);
                painter.fillRect(box, Qt::blue);
                // The mode has to go back before the line; left at Difference, the red pen would
                // be blended with the background.
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                painter.setPen(pen);
                painter.drawLine(column);
            }
        }
        bool direct = true;
        bool wasDirect = false;
        // Both shapes reach outside the child on purpose. The child sits at (37, 23), so the box
        // starts at window x 27 but may change pixels only from x 37 on, and the line at x 30
        // shows at window x 67.
        QRect box = QRect(-10, 5, 90, 50);
        QLine column = QLine(30, -5, 30, 100);
        QPen pen = QPen(QBrush(Qt::red), 0, Qt::SolidLine);
    };

    QImage grabs[2];
    QImage background;
    // The reference is drawn first into grabs[0], the direct route into grabs[1], each in a window
    // of its own.
    for (bool direct : {false, true}) {
        Window window;
        background = window.background;
        window.resize(200, 140);
        Child* child = new Child(&window);
        child->direct = direct;
        child->setGeometry(37, 23, 100, 80);
        window.show();
        // The grab below reads the screen, so the window has to be showing before it is taken.
        QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
        child->repaint();
        // A partial repaint first restores the window's background in that part and then calls
        // paintEvent(), which draws everything again. A raster that ignored the system clip would
        // invert the rest of the box a second time: blue 0x30 becomes 0xcf at first and would go
        // back to 0x30.
        child->repaint(QRect(5, 6, 20, 10));
        QVERIFY(child->wasDirect);
        grabs[direct] = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The grab is measured in device pixels, so this size holds at a device pixel ratio of 1.
    // Window pixel (45, 40) is (8, 17) in the child, inside the box and away from the line.
    QCOMPARE(grabs[1].size(), QSize(200, 140));
    // Inside the box the blue channel is inverted.
    QCOMPARE(grabs[1].pixel(45, 40), background.pixel(45, 40) ^ 0xffu);
    QVERIFY2(grabs[1] == grabs[0], firstDifference(grabs[1], grabs[0]).constData());
}

QTEST_MAIN(tst_AnalysisAlgorithmRaster)
#include "tst_AnalysisAlgorithmRaster.moc"
