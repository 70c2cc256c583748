#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_WaitFor.h"

#include <QApplication>
#include <QtTest>

#include <memory>

// Every native object a script makes or sees keeps its table in the
// interpreter only while it lives: once objects of a kind have come and gone
// many times, a full collection brings the Lua heap back to where it was.
class tst_ScriptReferences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void objectsThatGoLeaveNoHeap_data();
    void objectsThatGoLeaveNoHeap();
    void recordsOfEarlierLoginsLeaveNoHeap();

private:
    lua_State* L() const { return KelvoAnalystLua_ScriptHost::instance()->interpreter(); }
    // Makes `kObjects` objects with make(i), lets each go with drop(o) and
    // waits until their widgets are deleted.
    void makeAndDrop();

    std::unique_ptr<KelvoTest_MarketFixture> m_market;
};

namespace {

constexpr int kObjects = 20;
constexpr int kRounds = 4;
// A round that kept its objects keeps more than a kilobyte each.
constexpr qint64 kSlackBytes = 4096;

// Each object's table carries a kilobyte of its own, so one that stays is
// plain in the heap.
const char kPrelude[] = R"lua(
function payload(o, i)
  o.payload = string.rep('x', 1024) .. i
  return o
end
-- A child names its parent in "__parent", so that it leaves the parent's
-- "__children" as it goes.
function widget(meta, parent)
  return function(i) return _G[meta].new(payload(setmetatable({__parent = parent}, _G[meta]), i), parent, true) end
end
function close(o) o:__close() end
function release(o) o:__release() end
keeper = _G['widget.meta'].new({}, nil, true)
)lua";

const char* const kWidgetKinds[] = {"widget.meta", "lab.meta", "btn.meta", "scrb.meta",
                                    "pi.meta",     "gw.meta",  "aa.meta"};

} // namespace

void tst_ScriptReferences::initTestCase()
{
    m_market.reset(new KelvoTest_MarketFixture);
    QVERIFY(m_market->rebuild());
    QCOMPARE(KelvoTest_Lua::run(L(), QString::fromLatin1(kPrelude)), QByteArray());
}

void tst_ScriptReferences::cleanupTestCase()
{
    m_market.reset();
}

void tst_ScriptReferences::makeAndDrop()
{
    const int widgets = QApplication::allWidgets().size();
    QCOMPARE(KelvoTest_Lua::run(L(), QStringLiteral("local made = {}\n"
                                                    "for i = 1, %1 do made[i] = make(i) end\n"
                                                    "for i = 1, %1 do drop(made[i]) end")
                                         .arg(kObjects)),
             QByteArray());
    QVERIFY(kelvoTestWaitFor([&] { return QApplication::allWidgets().size() <= widgets; }));
}

void tst_ScriptReferences::objectsThatGoLeaveNoHeap_data()
{
    QTest::addColumn<QString>("make");
    QTest::addColumn<QString>("drop");

    for (const char* kind : kWidgetKinds) {
        QTest::addRow("%s, a window of its own, closed", kind) << QStringLiteral("widget('%1')").arg(kind) << "close";
        QTest::addRow("%s under a widget that stays, closed", kind)
            << QStringLiteral("widget('%1', keeper)").arg(kind) << "close";
    }
    QTest::newRow("a widget going with its parent, children and grandchildren")
        << "function(i)\n"
           "  local parent = widget('widget.meta', keeper)(i)\n"
           "  local child = widget('gw.meta', parent)(i)\n"
           "  widget('btn.meta', child)(i)\n"
           "  widget('lab.meta', parent)(i)\n"
           "  return parent\n"
           "end"
        << "close";
    QTest::newRow("a chart of a commodity")
        << "function(i) local c = widget('gw.meta', keeper)(i) c:__setmerp(datapool[7].merps[1]) return c end"
        << "close";
    // Vectors are plain tables, released through their functions' table.
    QTest::newRow("vector") << "function(i) return payload(_G['vector.meta'].new(8), i) end"
                            << "_G['vector.meta'].__release";
    QTest::newRow("pixmap") << "function(i) return payload(_G['pixmap.meta'].new(4, 4), i) end"
                            << "release";
    QTest::newRow("indicator-parameter stream")
        << "function(i) return payload(_G['ics.meta'].new(-1, true), i) end"
        << "release";
}

void tst_ScriptReferences::objectsThatGoLeaveNoHeap()
{
    QFETCH(QString, make);
    QFETCH(QString, drop);
    QCOMPARE(KelvoTest_Lua::run(L(), QStringLiteral("make = %1\ndrop = %2").arg(make, drop)), QByteArray());
    // The first round leaves what any round needs: the registry's room for
    // the numbers, the interned texts.
    makeAndDrop();
    const qint64 before = KelvoTest_Lua::heapAfterFullCollection(L());
    for (int round = 0; round < kRounds && !QTest::currentTestFailed(); ++round)
        makeAndDrop();
    const qint64 after = KelvoTest_Lua::heapAfterFullCollection(L());
    QVERIFY2(after - before <= kSlackBytes, qPrintable(QStringLiteral("%1 bytes before, %2 after %3 objects")
                                                           .arg(before)
                                                           .arg(after)
                                                           .arg(kRounds * kObjects)));
}

// A login rebuilds the market model: the tables of the earlier login's
// markets and commodities, which the scripts saw, go with their records.
void tst_ScriptReferences::recordsOfEarlierLoginsLeaveNoHeap()
{
    const auto login = [&] {
        QVERIFY(m_market->rebuild());
        QCOMPARE(KelvoTest_Lua::run(L(), "local market = datapool[7]\n"
                                         "payload(market, 0)\n"
                                         "for i, merp in ipairs(market.merps) do payload(merp, i) end"),
                 QByteArray());
    };
    login();
    const qint64 before = KelvoTest_Lua::heapAfterFullCollection(L());
    for (int i = 0; i < kObjects && !QTest::currentTestFailed(); ++i)
        login();
    const qint64 after = KelvoTest_Lua::heapAfterFullCollection(L());
    QVERIFY2(after - before <= kSlackBytes,
             qPrintable(QStringLiteral("%1 bytes before, %2 after %3 logins").arg(before).arg(after).arg(kObjects)));
}

int main(int argc, char* argv[])
{
    tst_ScriptReferences test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_ScriptReferences.moc"
