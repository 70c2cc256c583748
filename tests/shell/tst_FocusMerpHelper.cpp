/*
 * Checks which commodity the focus helper reports as current, when it emits its selection signal,
 * and what is left of a selection once the model is built anew. init builds a fresh market fixture
 * before each test and cleanup drops it; the helper appears and goes with that fixture, so no
 * selection passes from one test to the next. The tests select through the helper, count emissions
 * with a signal spy and compare against commodities looked up in the fixture's pool.
 */
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "tLoginMarket.h"
#include "tLoginMerp.h"
#include "tMerp.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

// The focused commodity, kept by market number and code across logins.
class tst_FocusMerpHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void madeAndDeletedByTheHost();
    void nothingFocusedAtFirst();
    void sameCommodityEmitsOnce();
    void sameCodeInAnotherMarketEmitsAgain();
    void nullSelectsNothing();
    void relogin_data();
    void relogin();
    void currentOrFirst_data();
    void currentOrFirst();

private:
    // Asked for anew at each call, since the instance is gone once the fixture is.
    KelvoAnalyst_FocusMerpHelper* focus() const { return KelvoAnalyst_FocusMerpHelper::instance(); }
    // Market 8 with its own "AG".
    tMerp* addSecondMarket();

    std::unique_ptr<KelvoTest_MarketFixture> m_market;
};

void tst_FocusMerpHelper::init()
{
    m_market.reset(new KelvoTest_MarketFixture);
    QVERIFY(m_market->rebuild());
}

void tst_FocusMerpHelper::cleanup()
{
    // Empties the pointer before the next init: reset(new ...) builds the new fixture before it
    // deletes the old, so two would overlap otherwise. After a test that dropped the fixture
    // itself this does nothing.
    m_market.reset();
}

tMerp* tst_FocusMerpHelper::addSecondMarket()
{
    tLoginMarket market;
    market.id = QStringLiteral("8");
    market.name = QStringLiteral("second");
    tLoginMerp merp;
    merp.code = QStringLiteral("AG");
    merp.name = QStringLiteral("AG");
    merp.index = 20;
    // The market comes first, as addMerp needs its handle.
    const int handle = m_market->pool()->addMarket(market);
    m_market->pool()->addMerp(handle, merp);
    return m_market->pool()->findMerp(8, QStringLiteral("AG"));
}

void tst_FocusMerpHelper::madeAndDeletedByTheHost()
{
    QVERIFY(focus());
    m_market.reset();
    QVERIFY(!focus());
}

void tst_FocusMerpHelper::nothingFocusedAtFirst()
{
    QVERIFY(!focus()->currentMerp());
}

void tst_FocusMerpHelper::sameCommodityEmitsOnce()
{
    QSignalSpy selected(focus(), &KelvoAnalyst_FocusMerpHelper::signal_MerpSelected);
    focus()->selectMerp(m_market->ag());
    // The repeated selection leaves the count at 1; moving to au then makes it 2, so index 1 below
    // is that second emission.
    focus()->selectMerp(m_market->ag());
    QCOMPARE(selected.size(), 1);
    QCOMPARE(focus()->currentMerp(), m_market->ag());
    focus()->selectMerp(m_market->au());
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(1).at(0).value<void*>(), static_cast<void*>(m_market->au()));
    QCOMPARE(focus()->currentMerp(), m_market->au());
}

void tst_FocusMerpHelper::sameCodeInAnotherMarketEmitsAgain()
{
    tMerp* other = addSecondMarket();
    QVERIFY(other);
    QSignalSpy selected(focus(), &KelvoAnalyst_FocusMerpHelper::signal_MerpSelected);
    focus()->selectMerp(m_market->ag());
    focus()->selectMerp(other);
    // A comparison by code alone would see AG twice and emit once.
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(1).at(0).value<void*>(), static_cast<void*>(other));
    QCOMPARE(focus()->currentMerp(), other);
}

void tst_FocusMerpHelper::nullSelectsNothing()
{
    focus()->selectMerp(m_market->ag());
    // Made after the first selection, so only the null call could be counted.
    QSignalSpy selected(focus(), &KelvoAnalyst_FocusMerpHelper::signal_MerpSelected);
    focus()->selectMerp(nullptr);
    QCOMPARE(selected.size(), 0);
    QCOMPARE(focus()->currentMerp(), m_market->ag());
}

void tst_FocusMerpHelper::relogin_data()
{
    QTest::addColumn<bool>("listed");

    QTest::newRow("still listed") << true;
    QTest::newRow("no longer listed") << false;
}

void tst_FocusMerpHelper::relogin()
{
    QFETCH(bool, listed);
    tMerp* other = addSecondMarket();
    focus()->selectMerp(other);
    // The next login's model: market 7 again, market 8 only when listed.
    QVERIFY(m_market->rebuild());
    // The expected object comes from the rebuilt model, not from other, which was found before the
    // rebuild.
    tMerp* again = listed ? addSecondMarket() : nullptr;
    QCOMPARE(focus()->currentMerp(), again);
    if (listed)
        QCOMPARE(again->code, QStringLiteral("AG"));
}

void tst_FocusMerpHelper::currentOrFirst_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<bool>("emptyModel");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing focused: the first commodity") << QString() << false << "AG";
    QTest::newRow("the focused commodity") << "AU" << false << "AU";
    QTest::newRow("focused, no longer listed") << "AU" << true << QString();
    QTest::newRow("nothing anywhere") << QString() << true << QString();
}

void tst_FocusMerpHelper::currentOrFirst()
{
    QFETCH(QString, focused);
    QFETCH(bool, emptyModel);
    QFETCH(QString, expected);
    if (!focused.isEmpty())
        focus()->selectMerp(m_market->pool()->findMerp(KelvoTest_MarketFixture::kMarket, focused));
    // Comes after the selection, so a remembered AU finds nothing to match.
    if (emptyModel)
        m_market->pool()->rebuildLuaDataPool();
    const tMerp* merp = KelvoAnalyst_FocusMerpHelper::currentOrFirstMerp();
    // A null result is compared as an empty string, which is what the last two rows expect.
    QCOMPARE(merp ? merp->code : QString(), expected);
}

int main(int argc, char* argv[])
{
    tst_FocusMerpHelper test;
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_FocusMerpHelper.moc"
