/*
 * Runs short Lua chunks against the `vector.meta` table of a real script host and compares what
 * comes back as text, error messages included. init() gives each test, and each data row, a new
 * sandbox and host, and defines the Lua globals V, ext and results that the chunks use. Vectors
 * are kept in Lua globals too, so one run() can fill `v` and later text() calls read the same one.
 * The last test looks from the C++ side, through LuaKindRegistry, at which vectors are still
 * there.
 */
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_Vector.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_ScriptSandbox.h"
#include "LuaKindRegistry.h"

#include <QtTest>

#include <memory>

// "vector.meta": numeric series with gaps and their extremes, as scripts
// see them.
class tst_ScriptVector : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newVectorIsEmptyOfValues();
    void extremes_data();
    void extremes();
    void argumentChecks_data();
    void argumentChecks();
    void releasedVectorGivesNothing();
    void tablesOfOtherKindsAreNoVectors();
    void hostEndsUnreleasedVectors();

private:
    // An error comes back as text beginning with "error:", so a failing expression is compared
    // just like a value.
    QByteArray text(const QString& expression) { return KelvoTest_Lua::valueText(L(), expression); }
    // An empty result means that the chunk ran without an error, which is why callers compare with
    // QByteArray().
    QByteArray run(const QString& code) { return KelvoTest_Lua::run(L(), code); }
    lua_State* L() const { return m_host->interpreter(); }

    // Declared ahead of m_host so that it is also destroyed after it, the order cleanup() keeps.
    std::unique_ptr<KelvoTest_ScriptSandbox> m_sandbox;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
};

void tst_ScriptVector::init()
{
    m_sandbox.reset(new KelvoTest_ScriptSandbox(QStringLiteral(KELVO_SCRIPT_FIXTURE)));
    QVERIFY(m_sandbox->isValid());
    m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
    // ext() joins an extreme and its index, as in "7,3". results() counts returned values, which
    // tells a function that returns nothing (0) from one that returns nil (1).
    QCOMPARE(run("V = _G['vector.meta']\n"
                 "function ext(f, v)\n"
                 "  local value, index = f(v)\n"
                 "  if value == nil then return 'none' end\n"
                 "  return tostring(value) .. ',' .. tostring(index)\n"
                 "end\n"
                 "function results(...) return select('#', ...) end"),
             QByteArray());
}

void tst_ScriptVector::cleanup()
{
    m_host.reset();
    m_sandbox.reset();
}

void tst_ScriptVector::newVectorIsEmptyOfValues()
{
    QCOMPARE(run("v = V.new(3)"), QByteArray());
    QCOMPARE(text("V.__count(v)"), QByteArray("3"));
    // An index within the count whose element was never set reads as nil and raises no error.
    QCOMPARE(text("V.__get(v, 1)"), QByteArray("nil"));
    QCOMPARE(text("V.__get(v, 3)"), QByteArray("nil"));
    // With no value to report, both extremes return nothing at all, not a nil.
    QCOMPARE(text("results(V.__maxvalue(v))"), QByteArray("0"));
    QCOMPARE(text("results(V.__minvalue(v))"), QByteArray("0"));
    // A vector has no metatable, so scripts call V.__count(v) and not v:__count().
    QCOMPARE(text("getmetatable(v)"), QByteArray("nil"));
    QCOMPARE(text("V.__count(V.new())"), QByteArray("0"));
    QCOMPARE(text("V.__count(V.new(0))"), QByteArray("0"));
    QCOMPARE(text("tostring(V.__tostring())"), QByteArray("ZozivUrar userdata"));
}

// Each row's code works on a new vector of three elements without values. The expected texts are
// "value,index", with indexes counted from 1.
void tst_ScriptVector::extremes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("largest");
    QTest::addColumn<QByteArray>("smallest");

    QTest::newRow("2.5 at 2 and 7 at 3") << "V.__set(v, 2, 2.5) V.__set(v, 3, 7)" << QByteArray("7,3")
                                         << QByteArray("2.5,2");
    QTest::newRow("ties keep index 1") << "V.__set(v, 1, 5) V.__set(v, 3, 5)" << QByteArray("5,1") << QByteArray("5,1");
    // Clearing the 9 at index 2 must bring a new search: of the remaining 1 and 4, the 4 at index
    // 3 is now the largest, while the smallest stays.
    QTest::newRow("nil at the largest moves it")
        << "V.__set(v, 1, 1) V.__set(v, 2, 9) V.__set(v, 3, 4) V.__set(v, 2, nil)" << QByteArray("4,3")
        << QByteArray("1,1");
    // Both extremes, 9 at 3 and -4 at 2, are cut off, so the 1 at index 1 is left as largest and
    // smallest at once.
    QTest::newRow("smaller resize drops the extremes beyond it")
        << "V.__set(v, 1, 1) V.__set(v, 3, 9) V.__set(v, 2, -4) V.__resize(v, 1)" << QByteArray("1,1")
        << QByteArray("1,1");
    QTest::newRow("larger resize adds elements without values")
        << "V.__set(v, 2, 6) V.__resize(v, 5)" << QByteArray("6,2") << QByteArray("6,2");
    // 0/0 is NaN in Lua. It comes first here, so an implementation that began with the first
    // element would keep it, as no comparison with NaN is true.
    QTest::newRow("NaN is neither") << "V.__set(v, 1, 0/0) V.__set(v, 2, 3)" << QByteArray("3,2") << QByteArray("3,2");
    QTest::newRow("at the start candidates never wins")
        << "V.__set(v, 1, -999999999999) V.__set(v, 2, 999999999999)" << QByteArray("999999999999,2")
        << QByteArray("-999999999999,1");
    // The query in the middle finds 2 at index 1; that answer must not be held on to once 8 is set
    // at index 3.
    QTest::newRow("a value set after a query counts")
        << "V.__set(v, 1, 2) ext(V.__maxvalue, v) V.__set(v, 3, 8)" << QByteArray("8,3") << QByteArray("2,1");
}

void tst_ScriptVector::extremes()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, largest);
    QFETCH(QByteArray, smallest);

    QCOMPARE(run("v = V.new(3) " + code), QByteArray());
    QCOMPARE(text("ext(V.__maxvalue, v)"), largest);
    QCOMPARE(text("ext(V.__minvalue, v)"), smallest);
}

// The rows run against a vector of three with only element 2 set, to 20. Reading below index 1
// gives nil, while reading above the count, or writing on either side, is an error.
void tst_ScriptVector::argumentChecks_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("__get at 0") << "V.__get(v, 0)" << QByteArray("nil");
    QTest::newRow("__get at -1") << "V.__get(v, -1)" << QByteArray("nil");
    // 2.9 is cut to 2, where the 20 is; rounding would give 3 and read nil.
    QTest::newRow("__get a fraction truncated") << "V.__get(v, 2.9)" << QByteArray("20");
    QTest::newRow("__get at count + 1") << "V.__get(v, 4)"
                                        << QByteArray("error: test:1: bad argument #2 to '__get' (index out of range)");
    QTest::newRow("__get without index")
        << "V.__get(v)" << QByteArray("error: test:1: bad argument #2 to '__get' (number expected, got no value)");
    QTest::newRow("__set at 0") << "V.__set(v, 0, 1)"
                                << QByteArray("error: test:1: bad argument #2 to '__set' (index out of range)");
    QTest::newRow("__set at count + 1") << "V.__set(v, 4, 1)"
                                        << QByteArray("error: test:1: bad argument #2 to '__set' (index out of range)");
    QTest::newRow("__set with a text")
        << "V.__set(v, 1, 'x')"
        << QByteArray("error: test:1: bad argument #3 to '__set' (number expected, got string)");
    QTest::newRow("__set without a value")
        << "V.__set(v, 1)" << QByteArray("error: test:1: bad argument #3 to '__set' (number expected, got no value)");
    QTest::newRow("__resize of no vector")
        << "V.__resize({}, 2)" << QByteArray("error: test:1: bad argument #2 to '__resize' (vector type error)");
    QTest::newRow("__resize above the bound")
        << "V.__resize(v, 1e9)" << QByteArray("error: test:1: bad argument #2 to '__resize' (vector type error)");
    // The function wrapper lets a statement and the count after it stand as one expression for
    // text().
    QTest::newRow("__resize negative") << "(function() V.__resize(v, -4) return V.__count(v) end)()" << QByteArray("0");
    QTest::newRow("new with a negative count") << "V.__count(V.new(-5))" << QByteArray("0");
    QTest::newRow("new above the bound") << "V.new(1e9)"
                                         << QByteArray("error: test:1: bad argument #2 to 'new' (vector type error)");
    // The text '3' is not converted to a number, so the vector has no elements.
    QTest::newRow("new with a text is empty") << "V.__count(V.new('3'))" << QByteArray("0");
    QTest::newRow("__maxvalue of no vector")
        << "V.__maxvalue(5)" << QByteArray("error: test:1: bad argument #2 to '__maxvalue' (vector error)");
    QTest::newRow("__minvalue of no vector")
        << "V.__minvalue({})" << QByteArray("error: test:1: bad argument #2 to '__minvalue' (vector error)");
    QTest::newRow("__count of no vector") << "results(V.__count({}))" << QByteArray("0");
}

void tst_ScriptVector::argumentChecks()
{
    QFETCH(QString, expression);
    QFETCH(QByteArray, result);

    QCOMPARE(run("v = V.new(3) V.__set(v, 2, 20)"), QByteArray());
    QCOMPARE(text(expression), result);
}

void tst_ScriptVector::releasedVectorGivesNothing()
{
    QCOMPARE(run("v = V.new(3) V.__set(v, 1, 4) V.__release(v)"), QByteArray());
    QCOMPARE(text("results(V.__count(v))"), QByteArray("0"));
    QCOMPARE(text("V.__get(v, 1)"), QByteArray("error: test:1: bad argument #2 to '__get' (index out of range)"));
    QCOMPARE(text("V.__maxvalue(v)"), QByteArray("error: test:1: bad argument #2 to '__maxvalue' (vector error)"));
    // Releasing a vector again, or something that never was one, does nothing and raises no error.
    QCOMPARE(run("V.__release(v) V.__release({}) V.__release(7)"), QByteArray());

    // The freed reference number names the next vector; the old table still
    // names nothing.
    QCOMPARE(run("w = V.new(2)"), QByteArray());
    // Both tables carry the same number now, so the number alone can't decide which vector a table
    // names.
    QCOMPARE(text("w.__uuid == v.__uuid"), QByteArray("true"));
    QCOMPARE(text("results(V.__count(v))"), QByteArray("0"));
    QCOMPARE(text("V.__count(w)"), QByteArray("2"));
}

void tst_ScriptVector::tablesOfOtherKindsAreNoVectors()
{
    QCOMPARE(run("p = _G['pixmap.meta'].new(2, 2) v = V.new(1)"), QByteArray());
    QCOMPARE(text("results(V.__count(p))"), QByteArray("0"));
    // A copy of a live vector's number in another table, or the bare number below, isn't accepted
    // in place of the vector's own table.
    QCOMPARE(text("results(V.__count({__uuid = v.__uuid}))"), QByteArray("0"));
    QCOMPARE(text("results(V.__count(v.__uuid))"), QByteArray("0"));
    QCOMPARE(text("results(V.__count('v'))"), QByteArray("0"));
}

void tst_ScriptVector::hostEndsUnreleasedVectors()
{
    QCOMPARE(run("a = V.new(2) b = V.new(3)"), QByteArray());
    // The registry is reached through a static call and not through the host, so exactly 2 also
    // requires that vectors of earlier tests are gone.
    QCOMPARE(LuaKindRegistry<KelvoAnalystLua_Vector>::all().size(), 2);
    // Ending the host here, with a and b never released, is the step under test; the reset in
    // cleanup() then finds a null pointer and does nothing.
    m_host.reset();
    QCOMPARE(LuaKindRegistry<KelvoAnalystLua_Vector>::all().size(), 0);
}

QTEST_MAIN(tst_ScriptVector)

#include "tst_ScriptVector.moc"
