/*
 * Runs short Lua snippets against a painter and compares what reaches the paint device, line by
 * line, with an expected log. Each case and data row gets a new sandbox and script host from
 * init(), along with the Lua helper vec(). paint() then publishes a painter as the global `p`,
 * runs the snippet, cuts the script off from the painter and returns the device's log or the error
 * text. Most cases are tables of snippets and logs; those that inspect the painter's font or real
 * pixels set up their own painter and follow the same push, run, end order. Lua globals last from
 * one paint() to the next within a case.
 */
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_RecordingPaintDevice.h"
#include "KelvoTest_ScriptSandbox.h"
#include "LuaPainterFunctions.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <memory>

// "paint.meta": the QPainter wrappers and the chart painters, drawn on a
// recording device with exact integer geometry.
class tst_PainterBinding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void candles_data();
    void candles();
    void ranges_data();
    void ranges();
    void signedVerticalLines();
    void curves_data();
    void curves();
    void pillars_data();
    void pillars();
    void nothingDrawn_data();
    void nothingDrawn();
    void wrappers_data();
    void wrappers();
    void textInARectangle();
    void staticFontAndIndexOutOfRange();
    void painterKeptPastItsPaintDoesNothing();
    void noPainterNoEffect();
    void realPixels();

private:
    QByteArray run(const QString& code) { return KelvoTest_Lua::run(L(), code); }
    lua_State* L() const { return m_host->interpreter(); }
    // Runs `code` with the global `p` a painter on a recording device; the
    // device's log, or the error.
    QStringList paint(const QString& code);

    // Declared before m_host so that plain destruction, too, drops the host first and the sandbox
    // after it.
    std::unique_ptr<KelvoTest_ScriptSandbox> m_sandbox;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
};

namespace {

// Tail of a log entry: pen colour, pen width (w) and pen style (s). Red and green are what rising
// and falling bars get when the script passes nil for their colours, grey marks no change, and
// black is the pen of a new painter.
const char kRed[] = "#ff0000 w1 s1";
const char kGreen[] = "#00ff00 w1 s1";
const char kBlack[] = "#000000 w1 s1";
const char kGrey[] = "#a0a0a4 w1 s1";

} // namespace

void tst_PainterBinding::initTestCase()
{
    // The debug lines these cases expect are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.*.debug=true"));
}

void tst_PainterBinding::init()
{
    // The sandbox has to exist before the host is built from its script folder; cleanup() goes the
    // other way round.
    m_sandbox.reset(new KelvoTest_ScriptSandbox(QStringLiteral(KELVO_SCRIPT_FIXTURE)));
    QVERIFY(m_sandbox->isValid());
    m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
    // vec({values}, n): a vector of n elements (default #values), the nil
    // elements without a value.
    QCOMPARE(run("V = _G['vector.meta']\n"
                 "function vec(t, n)\n"
                 "  n = n or #t\n"
                 "  local v = V.new(n)\n"
                 "  for i = 1, n do if t[i] ~= nil then V.__set(v, i, t[i]) end end\n"
                 "  return v\n"
                 "end"),
             QByteArray());
}

void tst_PainterBinding::cleanup()
{
    m_host.reset();
    m_sandbox.reset();
}

QStringList tst_PainterBinding::paint(const QString& code)
{
    KelvoTest_RecordingPaintDevice device(200, 200);
    QPainter painter(&device);
    // The painter lives on this C++ stack frame, while the Lua value made for it can outlive the
    // call.
    LuaPainterFunctions::pushPainter(L(), &painter, nullptr);
    lua_setglobal(L(), "p");
    const QByteArray error = run(code);
    // Runs after a script error as well, so that a reference kept by the script is dead before
    // `painter` goes out of scope.
    LuaPainterFunctions::endPainter(&painter);
    painter.end();
    // An error replaces the log, so a case expecting an empty log also proves that the snippet
    // raised nothing.
    if (!error.isEmpty())
        return {QStringLiteral("error: ") + QString::fromUtf8(error)};
    return device.log();
}

void tst_PainterBinding::candles_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("log");

    // Order is x, open, close, high, low. A value's row is y0 - value * ppp; with y0 20 and ppp 1
    // the rising bar has open on row 10, close on 8, high on 7 and low on 11. The x of 50.7 is cut
    // to 50.
    const QString rising = "50.7, 10, 12, 13, 9";
    const QString falling = "50.7, 12, 10, 13, 9";
    // The log gives a rectangle's last column and row, which QRect counts as left + width - 1 and
    // top + height - 1. The body starts on the row of the lower price, 10, with height 8 - 10 =
    // -2, hence the 7. Width 6 from column 47 ends at 52. The two lines are the wicks, from high
    // to body and from body to low.
    QTest::newRow("rising candle: outline, inverted as given")
        << rising << "0, nil, nil, 3, 1"
        << QStringList{QString("rect 47,10 52,7 ") + kRed, QString("line 50,7 50,8 ") + kRed,
                       QString("line 50,10 50,11 ") + kRed};
    // The filled body is one larger each way than the outline: width 7 gives column 53 and height
    // -3 gives row 6. A one-pixel outline of width 6 reaches column 53 as well, so both kinds of
    // candle look equally wide.
    QTest::newRow("falling candle: filled, inverted as given")
        << falling << "0, nil, nil, 3, 1"
        << QStringList{"fill 47,10 53,6 #00ff00", QString("line 50,7 50,8 ") + kGreen,
                       QString("line 50,10 50,11 ") + kGreen};
    // Open equals close, so there is no body to fill, just a level line on row 9 across the half
    // width on both sides of x, crossed by the line from high to low.
    QTest::newRow("flat candle is grey") << "50.7, 11, 11, 13, 9"
                                         << "0, nil, nil, 3, 1"
                                         << QStringList{"line 47,9 53,9 #a0a0a4 w1 s1",
                                                        "line 50,7 50,11 #a0a0a4 w1 s1"};
    // Mode 1: the open is a tick to the left on row 10, the close a tick to the right on row 8.
    QTest::newRow("bars") << rising << "1, nil, nil, 3, 1"
                          << QStringList{QString("line 50,7 50,11 ") + kRed, QString("line 47,10 50,10 ") + kRed,
                                         QString("line 50,8 53,8 ") + kRed};
    // With half width 0 even candle mode comes down to the high-low line, still coloured by
    // direction.
    QTest::newRow("no half width: one line")
        << rising << "0, nil, nil, 0, 1" << QStringList{QString("line 50,7 50,11 ") + kRed};
    // The options are mode, rising colour, falling colour, half width and pen width. This bar
    // falls, so the second colour applies and the table colour must not show up in the log.
    QTest::newRow("colours and pen width given")
        << falling << "0, {r=1, g=2, b=3, a=255}, 9, 3, 2"
        << QStringList{"fill 47,10 53,6 #0000ff", "line 50,7 50,8 #0000ff w2 s1", "line 50,10 50,11 #0000ff w2 s1"};
    QTest::newRow("negative mode draws candles")
        << rising << "-1, nil, nil, 3, 1"
        << QStringList{QString("rect 47,10 52,7 ") + kRed, QString("line 50,7 50,8 ") + kRed,
                       QString("line 50,10 50,11 ") + kRed};
}

void tst_PainterBinding::candles()
{
    QFETCH(QString, bar);
    QFETCH(QString, options);
    QFETCH(QStringList, log);

    // One bar, drawn as the newest.
    const QString code = QString("local X, O, C, H, L = %1\n"
                                 "p:__drawkline(vec{X}, vec{O}, vec{C}, vec{H}, vec{L}, 20, 1, %2, true)")
                             .arg(bar, options);
    QCOMPARE(paint(code), log);
}

void tst_PainterBinding::ranges_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("lastOnly");
    QTest::addColumn<QStringList>("log");

    // x at 10, 20, 30 (40, 50 where x is longer); every bar a grey line at
    // its x, for open and close are equal.
    const QString kline = "p:__drawkline(x, v, v, v, v, 20, 1, 0, nil, nil, 0, 1, %1)";
    const QString pillar = "p:__drawpillar(x, v, v, 20, 1, 0, nil, nil, 30, %1)";
    // The curve call has no such flag. Its %1 sits in a Lua comment so that ranges() can call
    // arg() on every row without a missing-placeholder warning.
    const QString curve = "p:__drawoldline(x, v, 20, 1) -- every segment but the newest: %1";
    QTest::newRow("K-line, settled bars 0 and 1")
        << QString("x = vec{10, 20, 30} v = vec{5, 5, 5} " + kline) << false
        << QStringList{QString("line 10,15 10,15 ") + kGrey, QString("line 20,15 20,15 ") + kGrey};
    QTest::newRow("K-line, newest bar 2") << QString("x = vec{10, 20, 30} v = vec{5, 5, 5} " + kline) << true
                                          << QStringList{QString("line 30,15 30,15 ") + kGrey};
    // The bar count is the length of the shortest vector. Of 3 bars, 0 and 1 are settled and 2 is
    // the newest; the x values 40 and 50 are never reached.
    QTest::newRow("K-line, x longer than the values")
        << QString("x = vec{10, 20, 30, 40, 50} v = vec{5, 5, 5} " + kline) << false
        << QStringList{QString("line 10,15 10,15 ") + kGrey, QString("line 20,15 20,15 ") + kGrey};
    QTest::newRow("K-line, newest of the shortest") << QString("x = vec{10, 20, 30, 40, 50} v = vec{5, 5, 5} " + kline)
                                                    << true << QStringList{QString("line 30,15 30,15 ") + kGrey};
    QTest::newRow("K-line, values longer than x") << QString("x = vec{10, 20} v = vec{5, 5, 5, 5} " + kline) << true
                                                  << QStringList{QString("line 20,15 20,15 ") + kGrey};
    // Two values make bar 1 the newest, which leaves bar 0. `v` doubles as the direction, and 5 is
    // above zero, hence red.
    QTest::newRow("pillars, x longer") << QString("x = vec{10, 20, 30, 40} v = vec{5, 5} " + pillar) << false
                                       << QStringList{QString("line 10,15 10,30 ") + kRed};
    QTest::newRow("curve, x longer") << QString("x = vec{10, 20, 30, 40} v = vec{5, 6, 7} " + curve) << false
                                     << QStringList{QString("line 10,15 20,14 ") + kBlack};
    // With no bars there is no newest one either; an index of count - 1 would be -1.
    QTest::newRow("empty x") << QString("x = vec{} v = vec{5} " + kline) << true << QStringList();
}

void tst_PainterBinding::ranges()
{
    QFETCH(QString, call);
    QFETCH(bool, lastOnly);
    QFETCH(QStringList, log);

    QCOMPARE(paint(call.arg(lastOnly ? "true" : "false")), log);
}

void tst_PainterBinding::signedVerticalLines()
{
    // -2 and 4 between rows 0 and 12: ppp 0.5, 4 on row 0, -2 on row 12, zero
    // on row 8. The third element holds no value (its 0 lies between).
    const QStringList log = paint("p:__setpen(9, 2)\n"
                                  "p:__drawvline(vec{5, 6, 7}, vec({-2, 4}, 3), 0, 12, nil, nil, false)\n"
                                  "p:__drawline(0, 0, 1, 1)");
    // Each line runs from its value's row to the zero row. The last entry shows that the pen set
    // before the call, colour 9 with width 2, is back in place afterwards.
    QCOMPARE(log,
             QStringList(
                 {QString("line 5,12 5,8 ") + kGreen, QString("line 6,0 6,8 ") + kRed, "line 0,0 1,1 #0000ff w2 s1"}));

    // The newest element is the one without a value, so nothing is drawn although the two others
    // could be.
    QCOMPARE(paint("p:__drawvline(vec{5, 6, 7}, vec({-2, 4}, 3), 0, 12, 9, 12, true)"), QStringList());
    // The scale still comes from the whole vector: -2 to 4 over 12 rows is 0.5 per row, which puts
    // zero on row 8 and the value 1 on row 8 - 1 / 0.5 = 6.
    QCOMPARE(paint("p:__drawvline(vec{5, 6, 7}, vec{-2, 4, 1}, 0, 12, 9, 12, true)"),
             QStringList({"line 7,6 7,8 #0000ff w1 s1"}));
    // No rows between top and bottom, then no spread between the values: either way there is no
    // usable scale. Zero is not added to the range, or three times 3 would still be drawn.
    QCOMPARE(paint("p:__drawvline(vec{5, 6, 7}, vec({-2, 4}, 3), 12, 12, nil, nil, false)"), QStringList());
    QCOMPARE(paint("p:__drawvline(vec{5, 6, 7}, vec{3, 3, 3}, 0, 12, nil, nil, false)"), QStringList());
    QCOMPARE(paint("p:__drawvline(vec{5, 6, 7}, vec{1/0, 3, 3}, 0, 12, nil, nil, false)"), QStringList());
    // Lua counts the arguments of a method call without the painter.
    QCOMPARE(paint("p:__drawvline(vec{5, 6}, vec{-2, 4}, 0)"),
             QStringList{"error: test:1: bad argument #4 to '__drawvline' (number expected, got no value)"});
}

void tst_PainterBinding::curves_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("log");

    // Values 5 and 7 on rows 15 and 13.
    QTest::newRow("step, 10 px apart") << "p:__drawcurline(vec{0, 10}, vec{5, 7}, 20, 1, true)"
                                       << QStringList{QString("line 0,15 7,15 ") + kBlack,
                                                      QString("line 7,15 10,13 ") + kBlack};
    QTest::newRow("step, 2 px apart") << "p:__drawcurline(vec{0, 2}, vec{5, 7}, 20, 1, true)"
                                      << QStringList{QString("line 0,15 2,13 ") + kBlack};
    QTest::newRow("no step, 10 px apart")
        << "p:__drawcurline(vec{0, 10}, vec{5, 7}, 20, 1, false)" << QStringList{QString("line 0,15 10,13 ") + kBlack};
    // __drawcurline draws one segment, between the last two elements, and takes a missing step
    // argument as false.
    QTest::newRow("newest segment only") << "p:__drawcurline(vec{0, 10, 20}, vec{5, 7, 6}, 20, 1)"
                                         << QStringList{QString("line 10,13 20,14 ") + kBlack};
    // __drawoldline is its counterpart: four elements make three segments, and the first two are
    // drawn. Called one after the other, the two functions cover a curve without drawing a segment
    // twice.
    QTest::newRow("every segment but the newest")
        << "p:__drawoldline(vec{0, 10, 20, 30}, vec{5, 7, 6, 9}, 20, 1)"
        << QStringList{QString("line 0,15 10,13 ") + kBlack, QString("line 10,13 20,14 ") + kBlack};
    QTest::newRow("old line of two elements draws nothing")
        << "p:__drawoldline(vec{0, 10}, vec{5, 7}, 20, 1)" << QStringList();
    QTest::newRow("one element draws nothing") << "p:__drawcurline(vec{0}, vec{5}, 20, 1)" << QStringList();
    // An unset element takes out both segments that touch it, and the third is the newest, which
    // this call leaves alone. The NaN case below comes out empty for the same reason.
    QTest::newRow("an end without value")
        << "p:__drawoldline(vec{0, 10, 20, 30}, vec({5, nil, 6, 9}, 4), 20, 1)" << QStringList();
    QTest::newRow("an x without value") << "p:__drawcurline(vec({0, nil}, 2), vec{5, 7}, 20, 1)" << QStringList();
    QTest::newRow("NaN value skipped") << "p:__drawoldline(vec{0, 10, 20, 30}, vec{5, 0/0, 6, 9}, 20, 1)"
                                       << QStringList();
    // Mode 2 uses the closes alone: 5, 7 and 6 lie on rows 15, 13 and 14. The last argument splits
    // the curve as it does the candles, so false gives the first segment and true the second.
    QTest::newRow("K-line mode 2 is the close curve in white")
        << "p:__drawkline(vec{0, 10, 20}, vec{1, 1, 1}, vec{5, 7, 6}, vec{1, 1, 1}, vec{1, 1, 1}, 20, 1, 2,"
           " nil, nil, 3, 1, false)"
        << QStringList{"line 0,15 10,13 #ffffff w1 s1"};
    QTest::newRow("K-line mode 2, newest")
        << "p:__drawkline(vec{0, 10, 20}, vec{1, 1, 1}, vec{5, 7, 6}, vec{1, 1, 1}, vec{1, 1, 1}, 20, 1, 2,"
           " nil, nil, 3, 1, true)"
        << QStringList{"line 10,13 20,14 #ffffff w1 s1"};
}

void tst_PainterBinding::curves()
{
    QFETCH(QString, call);
    QFETCH(QStringList, log);

    QCOMPARE(paint(call), log);
}

void tst_PainterBinding::pillars_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QStringList>("log");

    // x 10, value 5 on row 15 (y0 20, ppp 1), base row 30, drawn as newest.
    QTest::newRow("rising: filled") << "vec{10}, vec{5}, vec{1}, 20, 1, 2, nil, nil, 30"
                                    << QStringList{"fill 8,15 12,31 #ff0000"};
    // Logged as width 4 and height 15. A one-pixel pen draws one column and one row beyond the
    // logged corner, so on screen the outline covers columns 8 to 12 and rows 15 to 30.
    QTest::newRow("falling: outline") << "vec{10}, vec{5}, vec{-1}, 20, 1, 2, nil, nil, 30"
                                      << QStringList{QString("rect 8,15 11,29 ") + kGreen};
    // A direction of 0 is grey even though both colours are given.
    QTest::newRow("no direction: grey outline")
        << "vec{10}, vec{5}, vec{0}, 20, 1, 2, 9, 9, 30" << QStringList{"rect 8,15 11,29 #a0a0a4 w1 s1"};
    QTest::newRow("no half width: a line")
        << "vec{10}, vec{5}, vec{1}, 20, 1, 0, 9, 9, 30" << QStringList{"line 10,15 10,30 #0000ff w1 s1"};
    // A scale of 0 is a valid request for pillars and leaves a grey mark on the base row, a line
    // or, with half width 0, a point. A K-line with the same scale draws nothing.
    QTest::newRow("ppp 0: grey base only")
        << "vec{10}, vec{5}, vec{1}, 20, 0, 3, 9, 9, 30" << QStringList{"line 7,30 13,30 #a0a0a4 w1 s1"};
    QTest::newRow("ppp 0, no half width: a point")
        << "vec{10}, vec{5}, vec{1}, 20, 0, 0, 9, 9, 30" << QStringList{"point 10,30 #a0a0a4 w1 s1"};
    QTest::newRow("NaN direction skipped") << "vec{10}, vec{5}, vec{0/0}, 20, 1, 2, nil, nil, 30" << QStringList();
    // Absurd sizes and infinite scales drop the pillar without an error.
    QTest::newRow("absurd half width") << "vec{10}, vec{5}, vec{1}, 20, 1, 1e9, nil, nil, 30" << QStringList();
    QTest::newRow("infinite scale") << "vec{10}, vec{5}, vec{1}, 20, 1/0, 2, nil, nil, 30" << QStringList();
}

void tst_PainterBinding::pillars()
{
    QFETCH(QString, arguments);
    QFETCH(QStringList, log);

    QCOMPARE(paint(QString("p:__drawpillar(%1, true)").arg(arguments)), log);
}

void tst_PainterBinding::nothingDrawn_data()
{
    QTest::addColumn<QString>("call");

    // A bar that would be drawn with sound arguments, so each row below stays empty because of the
    // one argument it spoils.
    const QString bars = "vec{50}, vec{10}, vec{12}, vec{13}, vec{9}";
    QTest::newRow("K-line, ppp 0") << "p:__drawkline(" + bars + ", 20, 0, 0, nil, nil, 3, 1, true)";
    // A scale this close to zero counts as zero.
    QTest::newRow("K-line, tiny ppp") << "p:__drawkline(" + bars + ", 20, 1e-13, 0, nil, nil, 3, 1, true)";
    QTest::newRow("K-line, NaN ppp") << "p:__drawkline(" + bars + ", 20, 0/0, 0, nil, nil, 3, 1, true)";
    QTest::newRow("K-line, infinite y0") << "p:__drawkline(" + bars + ", 1/0, 1, 0, nil, nil, 3, 1, true)";
    QTest::newRow("K-line, NaN close")
        << "p:__drawkline(vec{50}, vec{10}, vec{0/0}, vec{13}, vec{9}, 20, 1, 0, nil, nil, 3, 1, true)";
    QTest::newRow("K-line, infinite x")
        << "p:__drawkline(vec{1/0}, vec{10}, vec{12}, vec{13}, vec{9}, 20, 1, 0, nil, nil, 3, 1, true)";
    QTest::newRow("K-line, absurd half width") << "p:__drawkline(" + bars + ", 20, 1, 0, nil, nil, 1e9, 1, true)";
    QTest::newRow("K-line, absurd pen width") << "p:__drawkline(" + bars + ", 20, 1, 0, nil, nil, 3, 1e7, true)";
    QTest::newRow("K-line, negative pen width") << "p:__drawkline(" + bars + ", 20, 1, 0, nil, nil, 3, -1, true)";
    // A released vector ends the call quietly, without raising a Lua error; so does a table that
    // is not a vector at all.
    QTest::newRow("K-line, released vector")
        << "local o = vec{10} V.__release(o) p:__drawkline(vec{50}, o, vec{12}, vec{13}, vec{9}, 20, 1, 0, nil,"
           " nil, 3, 1, true)";
    QTest::newRow("K-line, a table of another kind")
        << "p:__drawkline(vec{50}, _G['pixmap.meta'].new(1, 1), vec{12}, vec{13}, vec{9}, 20, 1, 0, nil, nil, 3,"
           " 1, true)";
    QTest::newRow("curve, ppp 0") << "p:__drawcurline(vec{0, 10}, vec{5, 7}, 20, 0)";
    QTest::newRow("curve, released x") << "local x = vec{0, 10} V.__release(x) p:__drawcurline(x, vec{5, 7}, 20, 1)";
    // With ppp 0 and a live direction this call would draw the grey base line, so the empty log
    // shows that the vectors are checked even when the scale is 0.
    QTest::newRow("pillar, released direction")
        << "local d = vec{1} V.__release(d) p:__drawpillar(vec{10}, vec{5}, d, 20, 0, 2, nil, nil, 30, true)";
}

void tst_PainterBinding::nothingDrawn()
{
    QFETCH(QString, call);

    QCOMPARE(paint(call), QStringList());
}

void tst_PainterBinding::wrappers_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("log");

    // Lua counts the arguments of a method call without the painter.
    QTest::newRow("line truncated") << "p:__drawline(1.9, 2, 3, 4.7)" << QStringList{QString("line 1,2 3,4 ") + kBlack};
    // Cutting toward zero gives -1; rounding down would give -2.
    QTest::newRow("line toward zero") << "p:__drawline(-1.9, 2, 3, 4)"
                                      << QStringList{QString("line -1,2 3,4 ") + kBlack};
    // The thin wrappers skip a call with a missing or non-finite number, whereas the chart
    // painters raise an error for a missing one.
    QTest::newRow("line missing a number") << "p:__drawline(1, 2, 3)" << QStringList();
    QTest::newRow("line with NaN") << "p:__drawline(1, 0/0, 3, 4)" << QStringList();
    QTest::newRow("line with infinity") << "p:__drawline(1, 2, 1/0, 4)" << QStringList();
    // Width 3 from column 1 ends at column 3 and height 4 from row 2 ends at row 5, the QRect way
    // of counting.
    QTest::newRow("rectangle") << "p:__drawrect({x = 1, y = 2, w = 3, h = 4})"
                               << QStringList{QString("rect 1,2 3,5 ") + kBlack};
    QTest::newRow("rectangle with NaN") << "p:__drawrect({x = 0/0, y = 2, w = 3, h = 4})" << QStringList();
    QTest::newRow("filled rectangle") << "p:__fillrect({x = 1, y = 2, w = 3, h = 4}, 7)"
                                      << QStringList{"fill 1,2 3,5 #ff0000"};
    QTest::newRow("filled rectangle without colour") << "p:__fillrect({x = 1, y = 2, w = 3, h = 4})" << QStringList();
    QTest::newRow("pen") << "p:__setpen(7, 3, 2) p:__drawline(0, 0, 1, 1)" << QStringList{"line 0,0 1,1 #ff0000 w3 s2"};
    QTest::newRow("pen defaults") << "p:__setpen({r = 1, g = 2, b = 3, a = 255}) p:__drawline(0, 0, 1, 1)"
                                  << QStringList{"line 0,0 1,1 #010203 w1 s1"};
    // Without a valid colour the entire call is ignored: the given width 3 does not get through
    // either. An absurd width or an unknown style likewise leaves the colour unset.
    QTest::newRow("pen without colour unchanged")
        << "p:__setpen(nil, 3) p:__drawline(0, 0, 1, 1)" << QStringList{QString("line 0,0 1,1 ") + kBlack};
    QTest::newRow("pen of absurd width unchanged")
        << "p:__setpen(7, 1e9) p:__drawline(0, 0, 1, 1)" << QStringList{QString("line 0,0 1,1 ") + kBlack};
    QTest::newRow("pen of unknown style unchanged")
        << "p:__setpen(7, 1, 99) p:__drawline(0, 0, 1, 1)" << QStringList{QString("line 0,0 1,1 ") + kBlack};
    QTest::newRow("save and restore") << "p:__setpen(7) p:__save() p:__setpen(9) p:__restore() p:__drawline(0, 0, 1, 1)"
                                      << QStringList{QString("line 0,0 1,1 ") + kRed};
    QTest::newRow("offset") << "p:__setoffset(10, 20) p:__drawline(0, 0, 1, 1)"
                            << QStringList{QString("line 10,20 11,21 ") + kBlack};
    // A third argument of true adds to the current offset, 20 + 5 = 25; without it the new offset
    // replaces the old one.
    QTest::newRow("offset combined") << "p:__setoffset(10, 20) p:__setoffset(0, 5, true) p:__drawline(0, 0, 1, 1)"
                                     << QStringList{QString("line 10,25 11,26 ") + kBlack};
    QTest::newRow("offset replaced") << "p:__setoffset(10, 20) p:__setoffset(0, 5) p:__drawline(0, 0, 1, 1)"
                                     << QStringList{QString("line 0,5 1,6 ") + kBlack};
    // Unlike a bad pen, a bad offset still takes effect: both parts count as 0 and the earlier 10,
    // 20 is lost.
    QTest::newRow("offset of non-numbers is 0") << "p:__setoffset(10, 20) p:__setoffset('a') p:__drawline(0, 0, 1, 1)"
                                                << QStringList{QString("line 0,0 1,1 ") + kBlack};
    QTest::newRow("text at a point") << "p:__drawtext(5.5, 20, 'AB')"
                                     << QStringList{QString("text 5,20 'AB' ") + kBlack};
    QTest::newRow("GBK text") << "p:__drawtext(5, 20, '价格')" << QStringList{QString("text 5,20 '价格' ") + kBlack};
    QTest::newRow("text without text") << "p:__drawtext(5, 20)" << QStringList();
    QTest::newRow("text at NaN") << "p:__drawtext(0/0, 20, 'x')" << QStringList();
    // The trailing 5x3 is the size of the pixmap itself. Drawn at a point, it covers columns 2 to
    // 6 and rows 3 to 5; with `dst` the corners follow the target rectangle.
    QTest::newRow("pixmap at a point") << "p:__drawpixmap(2, 3, _G['pixmap.meta'].new(5, 3))"
                                       << QStringList{"pixmap 2,3 6,5 5x3"};
    QTest::newRow("pixmap scaled")
        << "p:__drawpixmap({_G['pixmap.meta'].new(5, 3), dst = {x = 0, y = 0, w = 10, h = 6}})"
        << QStringList{"pixmap 0,0 9,5 5x3"};
    QTest::newRow("pixmap without target") << "p:__drawpixmap({_G['pixmap.meta'].new(5, 3)})" << QStringList();
    QTest::newRow("released pixmap") << "local m = _G['pixmap.meta'].new(5, 3) m:__release() p:__drawpixmap(2, 3, m)"
                                     << QStringList();
    // Even an empty list changes the pen and does not put it back: colour 9 and width 4 become red
    // with width 1 for whatever is drawn next.
    QTest::newRow("display list sets the pen colour")
        << "p:__setpen(9, 4) p:__drawDisplayList(_G['displaylist.meta'].new()) p:__drawline(0, 0, 1, 1)"
        << QStringList{QString("line 0,0 1,1 ") + kRed};
    QTest::newRow("display list expected")
        << "p:__drawDisplayList(5)"
        << QStringList{"error: test:1: bad argument #1 to '__drawDisplayList' (displaylist.meta expected, got number)"};
    QTest::newRow("text width needs a text")
        << "p:__strwidth()"
        << QStringList{"error: test:1: bad argument #1 to '__strwidth' (string expected, got no value)"};
    // Seven arguments are given, yet the complaint is about number 11: mode and the two colours, 8
    // to 10, may be left out, the half width may not.
    QTest::newRow("K-line needs its half width")
        << "p:__drawkline(vec{1}, vec{1}, vec{1}, vec{1}, vec{1}, 20, 1)"
        << QStringList{"error: test:1: bad argument #11 to '__drawkline' (number expected, got no value)"};
}

void tst_PainterBinding::wrappers()
{
    QFETCH(QString, code);
    QFETCH(QStringList, log);

    // ignoreMessage() does more than silence: the row fails if the message never comes. That is
    // why initTestCase() has to switch the debug lines on.
    if (QByteArray(QTest::currentDataTag()) == "released pixmap")
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^can not find pixmap"));
    QCOMPARE(paint(code), log);
}

void tst_PainterBinding::textInARectangle()
{
    const QStringList log = paint("p:__drawtext({x = 0, y = 0, w = 100, h = 40}, 'C', {1, 32})\n"
                                  "p:__drawtext({x = 0, y = 0, w = 100, h = 40}, 'D', {2, 32})\n"
                                  "p:__drawtext({x = 0, y = 0, w = 100}, 'E')\n"
                                  "width = p:__strwidth('DDDD')");
    // The third rectangle has no height, so 'E' is not drawn.
    QCOMPARE(log.size(), 2);
    // The row depends on the font in use, so it is matched as a number of any size.
    QVERIFY2(QRegularExpression("^text 0,\\d+ 'C' ").match(log.at(0)).hasMatch(), qPrintable(log.at(0)));
    // Right-aligned: it ends at the right edge.
    const int width = int(KelvoTest_Lua::valueText(L(), "width").toInt());
    QVERIFY(width > 0);
    const QRegularExpressionMatch right = QRegularExpression("^text (\\d+),\\d+ 'D' ").match(log.at(1));
    QVERIFY2(right.hasMatch(), qPrintable(log.at(1)));
    // A quarter of the width of 'DDDD' stands for one 'D', and the text starts that far left of
    // the rectangle's right edge at 100.
    QCOMPARE(right.captured(1).toInt(), 100 - width / 4);
}

void tst_PainterBinding::staticFontAndIndexOutOfRange()
{
    // Set up by hand instead of through paint(), because the font has to be read from the painter
    // while it is still active.
    KelvoTest_RecordingPaintDevice device;
    QPainter painter(&device);
    LuaPainterFunctions::pushPainter(L(), &painter, nullptr);
    lua_setglobal(L(), "p");
    // A number picks a font from a list that counts from 1. It holds a single entry here, as both
    // 0 and 2 are out of range.
    QCOMPARE(run("p:__setfont(1)"), QByteArray());
    QCOMPARE(painter.font().family(), QStringLiteral("SimSun"));
    QCOMPARE(painter.font().pointSize(), 13);
    QCOMPARE(painter.font().weight(), 75);
    QCOMPARE(painter.font().italic(), false);
    // Called as a plain function, the painter is argument 1 and the index argument 2. With the
    // colon call below, Lua leaves the painter out and reports the index as argument 1.
    QCOMPARE(run("getmetatable(p).__setfont(p, 2)"),
             QByteArray("test:1: bad argument #2 to '__setfont' (font idx outof range)"));
    QCOMPARE(run("p:__setfont(0)"), QByteArray("test:1: bad argument #1 to '__setfont' (font idx outof range)"));
    QCOMPARE(painter.font().family(), QStringLiteral("SimSun"));
    QCOMPARE(run("p:__setfont('Serif', 20, 30, 1)"), QByteArray());
    QCOMPARE(painter.font().family(), QStringLiteral("Serif"));
    QCOMPARE(painter.font().pointSize(), 20);
    QCOMPARE(painter.font().weight(), 30);
    QCOMPARE(painter.font().italic(), true);
    // A size of 5000 raises no error, but the call is dropped as a whole, so the family stays
    // Serif too.
    QCOMPARE(run("p:__setfont('Sans', 5000)"), QByteArray());
    QCOMPARE(painter.font().family(), QStringLiteral("Serif"));
    LuaPainterFunctions::endPainter(&painter);
}

void tst_PainterBinding::painterKeptPastItsPaintDoesNothing()
{
    // `kept` is a second reference to the same Lua value and survives as a global, while `p` is
    // replaced by the next paint().
    QCOMPARE(paint("kept = p p:__setpen(7)"), QStringList());
    // The next paint gets its own painter; the kept one reaches neither.
    const QStringList log = paint("kept:__drawline(0, 0, 5, 5) kept:__setpen(9) kept:__save()\n"
                                  "kept:__drawkline(vec{1}, vec{1}, vec{1}, vec{1}, vec{1}, 20, 1)\n"
                                  "width = kept:__strwidth('x')\n"
                                  "p:__drawline(1, 1, 2, 2)");
    // The kept painter's __drawkline lacks its half width, which on a live painter is an error.
    // None comes, so the painter is checked before the arguments; the order matters to scripts
    // that hold on to a painter.
    QCOMPARE(log, QStringList{QString("line 1,1 2,2 ") + kBlack});
    // Without a live painter there is no width to measure, and the script gets nil rather than 0.
    QCOMPARE(KelvoTest_Lua::valueText(L(), "width"), QByteArray("nil"));
}

void tst_PainterBinding::noPainterNoEffect()
{
    // The same holds for a first argument that is no painter: the font index 2, the 5 in place of
    // a display list and the missing text would each raise an error on a live one.
    QCOMPARE(paint("local P = getmetatable(p)\n"
                   "P.__drawline({}, 0, 0, 5, 5) P.__drawline(5, 0, 0, 5, 5) P.__setfont(nil, 2)\n"
                   "P.__drawDisplayList(nil, 5) P.__strwidth(nil)"),
             QStringList());
}

void tst_PainterBinding::realPixels()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block destroys the painter, and so finishes the drawing, before the pixels are
        // read.
        QPainter painter(&image);
        LuaPainterFunctions::pushPainter(L(), &painter, nullptr);
        lua_setglobal(L(), "p");
        QCOMPARE(run("p:__drawpillar(vec{10}, vec{5}, vec{1}, 20, 1, 2, nil, nil, 30, true)\n"
                     "p:__setpen(9)\n"
                     "p:__drawoldline(vec{20, 30, 35}, vec{18, 18, 0}, 20, 1)"),
                 QByteArray());
        LuaPainterFunctions::endPainter(&painter);
    }
    // The filled pillar covers columns 8 to 12 from row 15 down to row 31.
    QCOMPARE(image.pixelColor(8, 15), QColor(Qt::red));
    QCOMPARE(image.pixelColor(12, 31), QColor(Qt::red));
    // Pixels just outside the pillar, above, left and right, must have stayed white.
    QCOMPARE(image.pixelColor(10, 14), QColor(Qt::white));
    QCOMPARE(image.pixelColor(7, 20), QColor(Qt::white));
    QCOMPARE(image.pixelColor(13, 20), QColor(Qt::white));
    // The blue segment on row 2 from column 20 to 30.
    QCOMPARE(image.pixelColor(25, 2), QColor(Qt::blue));
    // Row 3 is still white, so the line is one pixel thick.
    QCOMPARE(image.pixelColor(25, 3), QColor(Qt::white));
}

// A stock main() is enough, since each case brings its own sandbox. Fonts and pixmaps need the GUI
// application object that it creates.
QTEST_MAIN(tst_PainterBinding)

#include "tst_PainterBinding.moc"
