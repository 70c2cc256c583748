/*
 * Runs one Lua interpreter over the demonstration scripts for the whole test run and checks what
 * those scripts define. initTestCase builds the host once, so a global set in one test is still
 * there in the next, and a test that patches a Lua function puts it back. Most checks evaluate a
 * Lua expression through text() and compare bytes; the others read values straight off the Lua
 * stack and clear it afterwards. Script text comes back as GBK, so expected Chinese strings are
 * converted before comparing. main() must put the script folder on the application's argument list
 * before the host is built.
 */
#include "GbkCodec.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoTest_DispatcherDouble.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_StderrCapture.h"
#include "KelvoTest_TradeDouble.h"
#include "LuaCall.h"
#include "LuaStack.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtTest>

#include <memory>
#include <vector>

// The demonstration script folder, started the way the program starts it:
// with "--script=" and a Windows-style trailing backslash. The built-in
// script runs over it.
class tst_ScriptFixture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void foundThroughScriptArgument();
    void startScriptsAndBuiltInRunCleanly();
    void valueConstructorsAnswerBothForms();
    void globalsOfTheBuiltInScript();
    void quoteTableColumnsAdjusted_data();
    void quoteTableColumnsAdjusted();
    void cellButtons();
    void quickTradeMenuEntry_data();
    void quickTradeMenuEntry();

private:
    QByteArray text(const QString& expression);
    lua_State* L() const { return m_host->interpreter(); }

    // Built in initTestCase and shared by all tests here; L() is valid only between that and
    // cleanupTestCase.
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
    // What was written to stderr while the host was being built, kept for
    // startScriptsAndBuiltInRunCleanly().
    QByteArray m_stderr;
};

void tst_ScriptFixture::initTestCase()
{
    // The capture has to start before the host is built, because the start scripts run inside its
    // constructor.
    KelvoTest_StderrCapture capture;
    m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
    m_stderr = capture.text();
}

void tst_ScriptFixture::cleanupTestCase()
{
    m_host.reset();
}

// Puts "return " in front, so the argument must be a Lua expression, not a statement. A failed run
// comes back as "error: ..." and so shows up in the comparison of the caller. Either way the stack
// returns to its former height, which lets callers keep values on it.
QByteArray tst_ScriptFixture::text(const QString& expression)
{
    const int top = lua_gettop(L());
    if (!m_host->runString(QStringLiteral("return ") + expression)) {
        const QByteArray error = QByteArray("error: ") + lua_tostring(L(), -1);
        lua_settop(L(), top);
        return error;
    }
    size_t length = 0;
    // luaL_tolstring also converts nil, booleans and objects with __tostring, and pushes the
    // string as an extra value. The bytes belong to that string, so they are copied before
    // lua_settop() drops it.
    const char* bytes = luaL_tolstring(L(), -1, &length);
    const QByteArray result(bytes, int(length));
    lua_settop(L(), top);
    return result;
}

void tst_ScriptFixture::foundThroughScriptArgument()
{
    // main() passes the folder with a trailing backslash; the host reports it with a single
    // forward slash instead.
    QCOMPARE(m_host->scriptFolder(), QStringLiteral(KELVO_SCRIPT_FIXTURE "/"));
}

void tst_ScriptFixture::startScriptsAndBuiltInRunCleanly()
{
    QCOMPARE(m_stderr, QByteArray());
    QCOMPARE(lua_gettop(L()), 0);
    // Set by the built-in script, which ran after every start script.
    QCOMPARE(text("configs.NO_SYNC_COLUMN_WIDTH"), QByteArray("true"));
}

void tst_ScriptFixture::valueConstructorsAnswerBothForms()
{
    QVERIFY(LuaStack::pushSize(L(), QSize(3, 4)));
    int size[2] = {0, 0};
    QVERIFY(LuaStack::readSizeFields(L(), -1, size));
    QCOMPARE(size[0], 3);
    QCOMPARE(size[1], 4);

    QVERIFY(LuaStack::pushPoint(L(), QPoint(-5, 6)));
    // Pops the point and gives it a name that the next expression can use. The size pushed earlier
    // stays below it until the lua_settop() further down.
    lua_setglobal(L(), "point");
    QCOMPARE(text("point.x .. ',' .. point.y .. ',' .. point[1]"), QByteArray("-5,6,-5"));

    // callLuaPath() takes its arguments from the top of the stack: here one table in, one result
    // out. The four numbers are x, y, width and height, so 30 and 40 are not a corner.
    LuaStack::pushIntTable4(L(), 1, 2, 30, 40);
    QVERIFY(LuaCall::callLuaPath(L(), "Rect.new", 1, 1));
    QRect rect;
    QVERIFY(LuaStack::rectFromLua(L(), -1, &rect));
    QCOMPARE(rect, QRect(1, 2, 30, 40));

    // With three components the alpha value is filled in as 255.
    LuaStack::pushIntTable3(L(), 10, 20, 30);
    QVERIFY(LuaCall::callLuaPath(L(), "Color.new", 1, 1));
    QColor color;
    QVERIFY(LuaStack::readColor(L(), -1, &color));
    QCOMPARE(color, QColor(10, 20, 30, 255));
    lua_settop(L(), 0);

    // A field written by name lands in the index form.
    QCOMPARE(text("(function() local c = Color.new({1, 2, 3, 4}); c.g = 9; return c[2] .. c.a end)()"),
             QByteArray("94"));
    // A Qt global colour number is no value object: the error names the
    // line that passed it.
    QCOMPARE(text("select(2, pcall(function()\n local c = Color.new(qt.red) return c end))"),
             QByteArray("[string \"return select(2, pcall(function()...\"]:2: "
                        "Color.new takes an array table, not a number"));
}

void tst_ScriptFixture::globalsOfTheBuiltInScript()
{
    QCOMPARE(text("LuaControl == _G['ctrl.meta']"), QByteArray("true"));
    QCOMPARE(text("kelvo.fs"), QByteArray("9"));
    lua_getglobal(L(), "qt");
    // qt.red is a plain number to Lua, as the constructor test's error text shows, yet readColor()
    // accepts it as a colour.
    lua_getfield(L(), -1, "red");
    QColor red;
    QVERIFY(LuaStack::readColor(L(), -1, &red));
    QCOMPARE(red, QColor(Qt::red));
    lua_settop(L(), 0);
}

void tst_ScriptFixture::quoteTableColumnsAdjusted_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("columns");

    // Only id 1 is expected to have the short column list; id 2 stands for the remaining tables.
    QTest::newRow("market table 1") << 1 << QStringLiteral("代码,名称,最新价,成交量");
    QTest::newRow("other tables") << 2 << QStringLiteral("代码,名称,现价,涨跌,成交量");
}

void tst_ScriptFixture::quoteTableColumnsAdjusted()
{
    QFETCH(int, id);
    QFETCH(QString, columns);

    // `built` is left global on purpose: locals end with the chunk, and the text() calls below are
    // chunks of their own.
    QVERIFY(m_host->runString(QString("local m = TrendMarket.new('funcs', %1, '贵金属')\n"
                                      "local names = {}\n"
                                      "for i, c in ipairs(m.columns) do names[i] = c.name end\n"
                                      "built = {table.concat(names, ','), m.funcs, m.marketname}")
                                  .arg(id)));
    QCOMPARE(text("built[1]"), GbkCodec::fromUnicode(columns));
    QCOMPARE(text("built[2]"), QByteArray("funcs"));
    QCOMPARE(text("built[3]"), GbkCodec::fromUnicode(QStringLiteral("贵金属")));
}

void tst_ScriptFixture::cellButtons()
{
    QCOMPARE(text("TrendMarket.textFunc()"), GbkCodec::fromUnicode(QStringLiteral(" 显示图形 ")));
    QCOMPARE(text("TrendMarket.textFunc2()"), GbkCodec::fromUnicode(QStringLiteral(" 交易 ")));

    lua_getglobal(L(), "TrendMarket");
    lua_getfield(L(), -1, "btnPara2");
    lua_getfield(L(), -1, "hdcolor");
    QColor color;
    QVERIFY(LuaStack::readColor(L(), -1, &color));
    QCOMPARE(color, QColor(227, 129, 23, 255));
    lua_settop(L(), 0);

    // __onemerp is swapped for a recorder and restored, since later tests share the interpreter.
    // The first button asks the commodity for its market and code and passes 3, AG and 9 on; the
    // second calls __starttrade. Joined with a comma this gives "3:AG:9,trade".
    QVERIFY(m_host->runString(
        QStringLiteral("local calls = {}\n"
                       "local saved = LuaControl.__onemerp\n"
                       "LuaControl.__onemerp = function(m, c, p) calls[#calls + 1] = m .. ':' .. c .. ':' .. p end\n"
                       "local merp = {__market = function() return 3 end, __code = function() return 'AG' end,\n"
                       "              __starttrade = function() calls[#calls + 1] = 'trade' end}\n"
                       "TrendMarket.btnPara.btnFunc(merp)\n"
                       "TrendMarket.btnPara2.btnFunc(merp)\n"
                       "LuaControl.__onemerp = saved\n"
                       "buttonCalls = table.concat(calls, ',')")));
    QCOMPARE(text("buttonCalls"), QByteArray("3:AG:9,trade"));
}

// Each menu entry is written as text:id:colour and entries are joined with "|". The quick trade
// entry comes first, with an id that differs by class: 500 for GraphWidget, 9 for TrendGraphLine.
// Without a trading plug-in the entry is absent, but the test still sends its id.
void tst_ScriptFixture::quickTradeMenuEntry_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("process");
    QTest::addColumn<int>("quickId");
    QTest::addColumn<bool>("trading");
    QTest::addColumn<QByteArray>("menu");

    const QByteArray quick = GbkCodec::fromUnicode(QStringLiteral(" 快速交易"));
    const QByteArray chart = GbkCodec::fromUnicode(QStringLiteral("分时图:1:3|K线图:2:3"));
    const QByteArray line = GbkCodec::fromUnicode(QStringLiteral("分时图:1:3"));
    QTest::newRow("chart") << "GraphWidget"
                           << "processContextMenu" << 500 << true << quick + ":500:7|" + chart;
    QTest::newRow("time-sharing line") << "TrendGraphLine"
                                       << "proContextMenu" << 9 << true << quick + ":9:7|" + line;
    QTest::newRow("chart without a trading plug-in") << "GraphWidget"
                                                     << "processContextMenu" << 500 << false << chart;
    QTest::newRow("time-sharing line without a trading plug-in") << "TrendGraphLine"
                                                                 << "proContextMenu" << 9 << false << line;
}

void tst_ScriptFixture::quickTradeMenuEntry()
{
    QFETCH(QString, className);
    QFETCH(QString, process);
    QFETCH(int, quickId);
    QFETCH(bool, trading);
    QFETCH(QByteArray, menu);

    KelvoTest_TradeDouble trade;
    KelvoTest_DispatcherDouble window;
    // A null trade pointer stands for a program without a trading plug-in.
    window.trade = trading ? &trade : nullptr;
    KelvoAnalyst_DispatcherUi::setCurrent(&window);
    // The result is kept and checked only after setCurrent(nullptr): a failing QVERIFY returns at
    // once and would leave the current window pointing at a dead local. The script wraps the
    // underscore handler to log each choice, then sends choice 1 and the quick trade id.
    // arg(className, process) fills %1 and %2 together, which leaves %3 for the id.
    const bool ran = m_host->runString(
        QString("local log = {}\n"
                "local merp = {__Quicklystarttrade = function() log[#log + 1] = 'quick' end}\n"
                "local widget = %1.new(merp)\n"
                "local entries = {}\n"
                "local menu = {addaction = function(self, text, id, colour)\n"
                "  entries[#entries + 1] = text .. ':' .. id .. ':' .. colour end}\n"
                "widget:genContextMenu({1, 2}, menu)\n"
                "menuText = table.concat(entries, '|')\n"
                "local saved = %1._%2\n"
                "%1._%2 = function(self, r) log[#log + 1] = 'saved ' .. r; return saved(self, r) end\n"
                "widget:%2(1)\n"
                "widget:%2(%3)\n"
                "%1._%2 = saved\n"
                "processLog = table.concat(log, ',') .. ';' .. widget.lastChoice")
            .arg(className, process)
            .arg(quickId));
    KelvoAnalyst_DispatcherUi::setCurrent(nullptr);
    QVERIFY(ran);
    QCOMPARE(text("menuText"), menu);
    // For id 500 with trading this is "saved 1,saved 500,quick;500": both choices reach the saved
    // handler, only the second starts a trade, and lastChoice ends at 500.
    QCOMPARE(text("processLog"), QString("saved 1,saved %1%2;%1").arg(quickId).arg(trading ? ",quick" : "").toLatin1());
}

int main(int argc, char* argv[])
{
    // The program's own argument list carries the script folder; QtTest
    // sees only the arguments it was given.
    std::vector<char*> arguments(argv, argv + argc);
    // QCoreApplication keeps using the argument pointers it was given, so this buffer must live as
    // long as `app`. The literal ends in one backslash.
    QByteArray scriptArgument("--script=" KELVO_SCRIPT_FIXTURE "\\");
    arguments.push_back(scriptArgument.data());
    // Counted before the closing null pointer is added. QCoreApplication holds a reference to this
    // variable, so it too must outlive `app`.
    int appArgc = int(arguments.size());
    arguments.push_back(nullptr);
    QCoreApplication app(appArgc, arguments.data());
    tst_ScriptFixture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScriptFixture.moc"
