// A chart of 1000 bars painted onto a 1600 x 900 image by a Lua script
// through "paint.meta", against the same primitives drawn by QPainter from
// C++ arrays. Each script paint lays its vectors out afresh from a Lua table
// of bars, as a chart script does on every paint event. The same chart then
// carries 200 analysis figures of all twelve kinds, painted through
// "aagd.meta" with the bar times converted by the script's getXFromTime, and
// a click and a tool tip look for a figure among them.
#include "KelvoAnalystLua_AnalysisAlgorithmsPool.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "LuaAagdFunctions.h"
#include "LuaPainterFunctions.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// main hands these to the two scripts as arguments, so the Lua chart and the C++ one share one
// geometry: 1.6 pixels a bar, prices in rows 0 to 640, volumes in rows 660 to 880, column labels
// at 894, still inside the 900 rows.
const int kBars = 1000;
const int kWidth = 1600;
const int kHeight = 900;
const int kPriceBottom = 640;
const int kVolumeTop = 660;
const int kVolumeBottom = 880;
const int kAverage = 20;
// The figure script does not receive this number: its loop runs from 0 to 199 by itself, so a
// change here needs one there too. main compares the two before it measures.
const int kFigures = 200;

// Bars made by the same recurrence in Lua and C++.
const char kChartScript[] = R"lua(
local V = _G['vector.meta']
local n, width, priceBottom, volumeTop, volumeBottom, average = ...

bars = {}
local price = 3000
for i = 1, n do
    local open = price
    local close = open + ((i * 37) % 41 - 20)
    local high = math.max(open, close) + (i * 13) % 9
    local low = math.min(open, close) - (i * 7) % 11
    bars[i] = {open = open, close = close, high = high, low = low, volume = 100 + (i * 53) % 400}
    price = close
end

local function fill(vector, i, value)
    V.__set(vector, i, value)
end

function paintChart(p)
    local count = #bars
    local step = width / count
    local x, o, c, h, l = V.new(count), V.new(count), V.new(count), V.new(count), V.new(count)
    local vol, dir, ma = V.new(count), V.new(count), V.new(count)
    local top, bottom, topVolume = -math.huge, math.huge, 0
    local sum = 0
    for i = 1, count do
        local bar = bars[i]
        fill(x, i, (i - 0.5) * step)
        fill(o, i, bar.open)
        fill(c, i, bar.close)
        fill(h, i, bar.high)
        fill(l, i, bar.low)
        fill(vol, i, bar.volume)
        fill(dir, i, bar.close - bar.open)
        sum = sum + bar.close
        if i > average then
            sum = sum - bars[i - average].close
        end
        if i >= average then
            fill(ma, i, sum / average)
        end
        if bar.high > top then top = bar.high end
        if bar.low < bottom then bottom = bar.low end
        if bar.volume > topVolume then topVolume = bar.volume end
    end
    local ppp = (top - bottom) / priceBottom
    local volumePpp = topVolume / (volumeBottom - volumeTop)
    local volumeY0 = topVolume + volumePpp * volumeTop

    p:__setpen({r = 60, g = 60, b = 60, a = 255}, 1, 3)
    for row = 0, 9 do
        local y = row * priceBottom / 10
        p:__drawline(0, y, width, y)
    end
    for column = 0, 9 do
        local xx = column * width / 10
        p:__drawline(xx, 0, xx, volumeBottom)
    end

    p:__drawkline(x, o, c, h, l, top, ppp, 0, nil, nil, 0.3 * step, 1, false)
    p:__drawkline(x, o, c, h, l, top, ppp, 0, nil, nil, 0.3 * step, 1, true)
    p:__setpen(12, 1)
    p:__drawoldline(x, ma, top, ppp)
    p:__drawcurline(x, ma, top, ppp)
    p:__drawpillar(x, vol, dir, volumeY0, volumePpp, 0.3 * step, nil, nil, volumeBottom, false)
    p:__drawpillar(x, vol, dir, volumeY0, volumePpp, 0.3 * step, nil, nil, volumeBottom, true)

    p:__setpen(2, 1)
    for row = 0, 9 do
        local y = row * priceBottom / 10
        p:__drawtext(4, y + 12, string.format('%.2f', top - y * ppp))
    end
    for column = 0, 9 do
        p:__drawtext(column * width / 10 + 4, volumeBottom + 14, 'Bar ' .. (column * count / 10 + 1))
    end

    for _, vector in ipairs({x, o, c, h, l, vol, dir, ma}) do
        V.__release(vector)
    end
end
)lua";

// The figures: a pool over the price area, 200 figures placed by script
// calls as the mouse places them, cycling through the twelve kinds; boxes
// and ellipses span half the chart, cycles lie 8 pixels apart.
const char kFiguresScript[] = R"lua(
local A = _G['aagd.meta']
local n, width, priceBottom = ...
local step = width / n
local start, period = 1700000000, 60

-- The chart table the pool converts through: bar times by binary search,
-- as a chart script finds the bar of a time.
times = {}
for i = 1, n do times[i] = start + (i - 1) * period end
chart = {}
function chart.getXFromTime(self, t)
    local lo, hi = 1, n
    if t < times[1] then return self, 0 end
    while lo < hi do
        local mid = math.floor((lo + hi + 1) / 2)
        if times[mid] <= t then lo = mid else hi = mid - 1 end
    end
    return self, (lo - 0.5) * step
end
function chart.getTimeFromX(self, x)
    local i = math.max(1, math.min(n, math.floor(x / step) + 1))
    return self, times[i]
end

pool = A.__getInstant(nil)
local function setScale()
    A.__setRect(pool, {x = 0, y = 0, w = width, h = priceBottom})
    A.__setSpace(pool, step)
    A.__setPriceAtPerPix(pool, 0.5)
    A.__setPriceAtY0(pool, 3400)
end
setScale()

-- Where the press and the release of figure i lie, by kind.
local function span(i, kind)
    local x = 100 + (i * 53) % 1300
    local y = 60 + (i * 37) % 480
    if kind == 9 or kind == 10 then
        return width / 4 + i % 7, priceBottom / 4 + i % 5, width * 3 / 4, priceBottom * 3 / 4
    elseif kind == 7 or kind == 8 then
        return x, y, x + 8, y + 20
    elseif kind == 6 then
        return x, y, x + 12, y
    elseif kind == 11 then
        return x, y, x + 120, y - 40
    end
    return x, y, x + 90, y + 70
end

for i = 0, 199 do
    local kind = i % 12
    local x1, y1, x2, y2 = span(i, kind)
    A.__registerAAnalysisAlgorithm(pool, kind)
    A.__mousePress(pool, x1, y1, 0)
    A.__mouseMove(pool, (x1 + x2) / 2, (y1 + y2) / 2, chart)
    A.__mouseMove(pool, x2, y2, chart)
    A.__mouseRelease(pool, x2, y2, chart)
end

function paintFigures(p)
    setScale()
    A.__draw(pool, p, chart)
    A.__drawForeground(pool, p)
end

function paintChartAndFigures(p)
    paintChart(p)
    paintFigures(p)
end

function click(x, y)
    A.__mousePress(pool, x, y, 0)
    return A.__mouseRelease(pool, x, y, chart)
end

function toolTip(x, y)
    return A.__toolTip(pool, x, y)
end
)lua";

// Parallel vectors: the same index in all five is one bar, and index 0 is bar 1 of the Lua table.
struct Bars
{
    QVector<double> open, close, high, low, volume;
};

// Each bar opens at the close before it, so the prices form one unbroken walk. The loop counts
// from 1 because the terms depend on i as Lua counts it. Bar 1 opens at 3000, closes at 3000 + 37
// - 20 = 3017, has its high at 3021, its low at 2993 and a volume of 153.
Bars makeBars()
{
    Bars bars;
    double price = 3000;
    for (int i = 1; i <= kBars; ++i) {
        const double open = price;
        // The operands of % are positive, where C++ and Lua agree on the remainder; with negative
        // ones the two charts would drift apart.
        const double close = open + ((i * 37) % 41 - 20);
        bars.open << open;
        bars.close << close;
        // The sum is worked out before <<, so one value is appended.
        bars.high << std::max(open, close) + (i * 13) % 9;
        bars.low << std::min(open, close) - (i * 7) % 11;
        bars.volume << 100 + (i * 53) % 400;
        price = close;
    }
    return bars;
}

// Width, cap and join equal those of a default QPen, so lines drawn after setPen(QColor) look the
// same but for their colour.
QPen chartPen(const QColor& color)
{
    return QPen(QBrush(color, Qt::SolidPattern), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The same chart drawn from C++ arrays: grid, candles, average, volume
// pillars and labels.
void paintBaseline(QPainter& p, const Bars& bars)
{
    // The chart is scaled to its own extremes, as the script does it, and this scan is part of
    // every paint. The drawing order also follows the script: grid, candles, average, pillars,
    // labels, later ones covering earlier ones.
    const double step = double(kWidth) / kBars;
    // Half the width of a candle or pillar in whole pixels. At 1.6 pixels a bar it is int(0.48) =
    // 0, so xl, x and xr below fall on one column; a smaller kBars gives wider bodies.
    const int v = int(0.3 * step);
    // The infinities let the first bar set both price limits. Zero is enough for the volumes,
    // which are never below 100.
    double top = -HUGE_VAL, bottom = HUGE_VAL, topVolume = 0;
    for (int i = 0; i < kBars; ++i) {
        top = std::max(top, bars.high[i]);
        bottom = std::min(bottom, bars.low[i]);
        topVolume = std::max(topVolume, bars.volume[i]);
    }
    // Price per pixel: the highest high lands on row 0 and the lowest low at the foot of the price
    // area.
    const double ppp = (top - bottom) / kPriceBottom;
    const double volumePpp = topVolume / (kVolumeBottom - kVolumeTop);
    // The volume that would lie at row 0, extended upwards from the pillar area so that the same
    // row formula serves. The largest volume is 499, so a pixel is 499 / 220 and this is 499 + 3 *
    // 499 = 1996: volume 499 then lands on row 660 and volume 0 on row 880.
    const double volumeY0 = topVolume + volumePpp * kVolumeTop;
    // Rows grow downwards while values grow upwards, hence y0 - value. The cast cuts the fraction
    // off, so values less than a pixel apart can share a row. Scale and origin are parameters
    // because prices and volumes each have their own.
    auto row = [](double y0, double ppp, double value) { return int((y0 - value) / ppp); };

    // Qt::DotLine has the value 3, the last argument of the script's own grid pen call.
    p.setPen(QPen(QBrush(QColor(60, 60, 60), Qt::SolidPattern), 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    for (int r = 0; r < 10; ++r) {
        const int y = r * kPriceBottom / 10;
        p.drawLine(0, y, kWidth, y);
    }
    for (int c = 0; c < 10; ++c) {
        const int x = c * kWidth / 10;
        p.drawLine(x, 0, x, kVolumeBottom);
    }

    for (int i = 0; i < kBars; ++i) {
        // The middle of the bar's slot: 0.8 for the first bar and 1599.2 for the last, so the
        // outer bars stay on the image.
        const double X = (i + 0.5) * step;
        const double O = bars.open[i], C = bars.close[i];
        const int x = int(X), xl = int(X - v), xr = int(X + v);
        const int yH = row(top, ppp, bars.high[i]), yL = row(top, ppp, bars.low[i]);
        const int yO = row(top, ppp, O), yC = row(top, ppp, C);
        // Red for a rise, green for a fall, gray for no change. Bar 36 is a gray one: 36 * 37 % 41
        // is 20, which leaves the close at the open.
        const QColor color = std::fabs(C - O) <= 1e-12 ? QColor(Qt::gray) : C < O ? QColor(Qt::green) : QColor(Qt::red);
        p.setPen(chartPen(color));
        // Compares rows, not prices: a body less than a pixel high may have no row of its own, so
        // it becomes a dash crossed by one line from high to low. An equal open and close always
        // ends here.
        if (yO == yC) {
            p.drawLine(xl, yO, xr, yO);
            p.drawLine(x, yH, x, yL);
        } else if (C < O) {
            // A fall has its open on the smaller row, so the wicks run from the high to the open
            // and from the close to the low. The body is filled.
            p.fillRect(QRect(QPoint(xl, yC), QPoint(xl + 2 * v, yO - 2)), color);
            p.drawLine(x, yH, x, yO);
            p.drawLine(x, yC, x, yL);
        } else {
            // A rise is drawn as an outline only, since the painter has no brush set. The close is
            // now on the smaller row, so the wicks change ends.
            const QRect body(QPoint(xl, yO), QPoint(xl + 2 * v - 1, yC - 1));
            p.drawRects(&body, 1);
            p.drawLine(x, yH, x, yC);
            p.drawLine(x, yO, x, yL);
        }
    }

    p.setPen(QColor(Qt::darkYellow));
    // A running sum of the last 20 closes: each bar adds its own and, from index 20 on, drops the
    // one 20 bars back. The closes are whole numbers, so nothing is lost to rounding on the way.
    double sum = 0;
    int previousX = 0, previousY = 0;
    for (int i = 0; i < kBars; ++i) {
        sum += bars.close[i];
        if (i >= kAverage)
            sum -= bars.close[i - kAverage];
        // Below index 19 the sum holds fewer than 20 closes and the quotient is no average yet. It
        // only goes into the previous point, which is overwritten before it is used: the first
        // line drawn joins index 19 to index 20.
        const int x = int((i + 0.5) * step), y = row(top, ppp, sum / kAverage);
        if (i >= kAverage)
            p.drawLine(previousX, previousY, x, y);
        previousX = x;
        previousY = y;
    }

    for (int i = 0; i < kBars; ++i) {
        const double X = (i + 0.5) * step;
        // A pillar takes its colour from the bar's price change, not from its volume; the script
        // passes this difference as its dir vector.
        const double D = bars.close[i] - bars.open[i];
        const QColor color = std::fabs(D) <= 1e-12 ? QColor(Qt::gray) : D < 0 ? QColor(Qt::green) : QColor(Qt::red);
        p.setPen(chartPen(color));
        const int f = int(X), g = row(volumeY0, volumePpp, bars.volume[i]);
        // The reverse of the candles: here rises are filled, and falls and unchanged bars are
        // outlined.
        if (D > 0)
            p.fillRect(QRect(QPoint(f - v, g), QPoint(f + v, kVolumeBottom + 1)), color);
        else {
            // With a one-pixel pen an outline reaches one pixel past the rectangle to the right
            // and below, so the corner is taken back by one to end on column f + v and row 880.
            const QRect body(QPoint(f - v, g), QPoint(f + v - 1, kVolumeBottom - 1));
            p.drawRects(&body, 1);
        }
    }

    p.setPen(QColor(Qt::black));
    for (int r = 0; r < 10; ++r) {
        const int y = r * kPriceBottom / 10;
        // The row formula turned round: the price at the grid line of row y. The text's baseline
        // lies 12 pixels under that line.
        p.drawText(4, y + 12, QString::number(top - y * ppp, 'f', 2));
    }
    // The labels count bars from 1, as Lua does: Bar 1, Bar 101 and so on to Bar 901.
    for (int c = 0; c < 10; ++c)
        p.drawText(c * kWidth / 10 + 4, kVolumeBottom + 14, QStringLiteral("Bar %1").arg(c * kBars / 10 + 1));
}

// One paint of the image by the script function `function`(painter).
bool paintByScript(lua_State* L, const char* function, QImage* image, benchmark::State& state)
{
    // Clearing the image and opening the painter are timed with the script; nativeChart does both
    // inside its loop too, so the results compare.
    image->fill(Qt::white);
    QPainter painter(image);
    lua_getglobal(L, function);
    LuaPainterFunctions::pushPainter(L, &painter, nullptr);
    const bool ok = lua_pcall(L, 1, 0, 0) == LUA_OK;
    // Called whether or not the script failed, and while the painter still exists.
    LuaPainterFunctions::endPainter(&painter);
    if (!ok) {
        // The message is owned by the Lua stack, so it is handed over before the pop. A good call
        // leaves no result, so the stack is level either way.
        state.SkipWithError(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    return ok;
}

// Uses the interpreter main loaded the scripts into. When a paint fails the loop must be left by
// hand, since SkipWithError only marks the run as failed.
void scriptChart(benchmark::State& state)
{
    lua_State* L = KelvoAnalystLua_ScriptHost::instance()->interpreter();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        if (!paintByScript(L, "paintChart", &image, state))
            break;
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(scriptChart)->Unit(benchmark::kMillisecond);

// The chart and its 200 figures in one paint, as the chart page paints.
void scriptChartWithFigures(benchmark::State& state)
{
    lua_State* L = KelvoAnalystLua_ScriptHost::instance()->interpreter();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        if (!paintByScript(L, "paintChartAndFigures", &image, state))
            break;
    }
    // Only figures are counted, though the time includes the chart's 1000 bars, so this rate is
    // not the cost of a figure; scriptFiguresAlone gives that.
    state.SetItemsProcessed(state.iterations() * kFigures);
}
BENCHMARK(scriptChartWithFigures)->Unit(benchmark::kMillisecond);

// The figures alone on a blank image: their share of the paint above.
void scriptFiguresAlone(benchmark::State& state)
{
    lua_State* L = KelvoAnalystLua_ScriptHost::instance()->interpreter();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        if (!paintByScript(L, "paintFigures", &image, state))
            break;
    }
    state.SetItemsProcessed(state.iterations() * kFigures);
}
BENCHMARK(scriptFiguresAlone)->Unit(benchmark::kMillisecond);

// A script call `function`(x, y) at spots where no figure lies, so every
// figure is tested: the slowest press or tool tip.
void overFigures(benchmark::State& state, const char* function)
{
    lua_State* L = KelvoAnalystLua_ScriptHost::instance()->interpreter();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // Hit tests read what the last paint laid out.
    if (!paintByScript(L, "paintFigures", &image, state))
        return;
    // The script presses and releases its figures between x 100 and 1520 and y 20 and 610; these
    // four spots lie outside that range.
    const QPoint spots[] = {{30, 620}, {1570, 20}, {1590, 630}, {15, 15}};
    int i = 0;
    for (auto _ : state) {
        const QPoint spot = spots[i++ % 4];
        lua_getglobal(L, function);
        lua_pushinteger(L, spot.x());
        lua_pushinteger(L, spot.y());
        // Asking for exactly one result makes Lua pad or cut what the function returns, so one pop
        // levels the stack whatever the tool tip or the click gives back.
        if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
            break;
        }
        benchmark::DoNotOptimize(lua_toboolean(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kFigures);
}
// The script's click makes a press and a release, so one iteration times both.
BENCHMARK_CAPTURE(overFigures, click, "click")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(overFigures, toolTip, "toolTip")->Unit(benchmark::kMicrosecond);

// The bars are made once, outside the timing. The painter lives for one pass only, so it has ended
// before the image is filled again.
void nativeChart(benchmark::State& state)
{
    const Bars bars = makeBars();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        paintBaseline(painter, bars);
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(nativeChart)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when it is constructed. A value
    // already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An empty script folder: no start scripts run.
    QTemporaryDir dir;
    KelvoAnalystLua_ScriptHost scriptHost(dir.path() + "/scripts/");
    lua_State* L = scriptHost.interpreter();
    // Loading only compiles; the call below runs the chunk and defines its globals. The - 1 leaves
    // out the literal's closing zero, and the = makes Lua show the name as it stands in error
    // messages.
    if (luaL_loadbuffer(L, kChartScript, sizeof kChartScript - 1, "=chart") != LUA_OK) {
        fprintf(stderr, "%s\n", lua_tostring(L, -1));
        return 1;
    }
    // The order is that of the script's first local line, and the count must match the 6 given to
    // lua_pcall.
    for (int value : {kBars, kWidth, kPriceBottom, kVolumeTop, kVolumeBottom, kAverage})
        lua_pushinteger(L, value);
    if (lua_pcall(L, 6, 0, 0) != LUA_OK) {
        fprintf(stderr, "%s\n", lua_tostring(L, -1));
        return 1;
    }

    if (luaL_loadbuffer(L, kFiguresScript, sizeof kFiguresScript - 1, "=figures") != LUA_OK) {
        fprintf(stderr, "%s\n", lua_tostring(L, -1));
        return 1;
    }
    for (int value : {kBars, kWidth, kPriceBottom})
        lua_pushinteger(L, value);
    // Running this chunk also places the figures by simulated mouse calls, so that work is done
    // before any timing starts.
    if (lua_pcall(L, 3, 0, 0) != LUA_OK) {
        fprintf(stderr, "%s\n", lua_tostring(L, -1));
        return 1;
    }
    lua_getglobal(L, "pool");
    const int made = LuaAagdFunctions::checkPool(L, -1)->objects().size();
    lua_pop(L, 1);
    // A kind that left no object behind would make the figure benchmarks faster without a word, so
    // a short count ends the program.
    if (made != kFigures) {
        fprintf(stderr, "%d figures made, not %d\n", made, kFigures);
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
