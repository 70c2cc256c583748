/*
 * Drives the commodity chooser on a pool built from the demonstration markets, from the search
 * worker alone up to dialogs opened by a key press or a script. init() rebuilds the pool before
 * each test and installs m_dispatcher, whose `funcs` record what an accepted choice asks for. The
 * worker searches a snapshot of the pool in its own thread and reports row numbers of that
 * snapshot; codesOf() turns them into codes and poolOrder() brings the expected codes into the
 * same order. Results come back through the event loop, so tests wait with the QTRY macros before
 * acting on them.
 */
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_Choose.h"
#include "KelvoAnalystUi_ChooseWidget.h"
#include "KelvoAnalystUi_Choose_Agent.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "KelvoAnalyst_MerpChooseThread.h"
#include "KelvoDemo_Market.h"
#include "KelvoTest_DispatcherDouble.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_TextInk.h"
#include "KelvoTest_WaitFor.h"
#include "tLoginMarket.h"
#include "tMerp.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMutex>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// The demonstration centre's markets as a login hands them to the pool.
QVector<tLoginMarket> demoMarkets()
{
    QVector<tLoginMarket> markets;
    // Runs on across the markets, so no two commodities share an index.
    int index = 1;
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        tLoginMarket entry;
        entry.id = QString::number(market.number);
        entry.name = market.name;
        entry.unit = 100;
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities) {
            tLoginMerp merp;
            merp.code = commodity.code;
            merp.name = commodity.name;
            merp.index = index++;
            entry.merps.append(merp);
        }
        markets.append(entry);
    }
    return markets;
}

// Many commodities of one market, named so that no search text of the
// tests matches any: every one of them takes the pinyin test.
QVector<tLoginMarket> manyMarkets(int count)
{
    tLoginMarket market;
    market.id = QStringLiteral("9");
    market.name = QStringLiteral("many");
    market.unit = 100;
    for (int i = 0; i < count; ++i) {
        tLoginMerp merp;
        merp.code = QStringLiteral("C%1").arg(i);
        // 长 has two readings, so the four in front allow up to 2^4 = 16 combinations of initials
        // for one name. 白 gives every name a "b" in its initials, which deleteMidPass() searches
        // for.
        merp.name = QStringLiteral("长长长长白银%1").arg(i);
        merp.index = i + 1;
        market.merps.append(merp);
    }
    return {market};
}

// The rows number the worker's snapshot, not the live pool, so they must be resolved by the worker
// that reported them.
QStringList codesOf(const KelvoAnalyst_MerpChooseThread& worker, const QVector<int>& rows)
{
    QStringList codes;
    for (int row : rows)
        codes << worker.codeAt(row);
    return codes;
}

// Callback for forEachMerp(). The context has to be a QStringList, since the cast cannot check it;
// the bool pointer is left untouched.
void addCode(tMerp* merp, void* context, bool*)
{
    static_cast<QStringList*>(context)->append(merp->code);
}

// The codes of the pool in its order (markets and commodities by handle).
QStringList poolCodes()
{
    QStringList all;
    KelvoAnalyst_DataPool::instance()->forEachMerp(addCode, &all);
    return all;
}

// Those of `only`, in the pool's order.
QStringList poolOrder(const QStringList& only)
{
    // Lets tests write the expected codes in an order of their own. A code the pool does not hold
    // drops out silently, which is why search() compares the result's size with the original list
    // as well.
    QStringList codes;
    for (const QString& code : poolCodes()) {
        if (only.contains(code))
            codes << code;
    }
    return codes;
}

KelvoAnalystUi_Choose* openChooser()
{
    // Hidden choosers count too, since a widget stays in this list until it is destroyed. Null
    // therefore means that no chooser object is left, not merely that none is on screen.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* chooser = qobject_cast<KelvoAnalystUi_Choose*>(widget))
            return chooser;
    }
    return nullptr;
}

} // namespace

// The commodity chooser on the demonstration's ten commodities: the search
// worker, the result list's keys, the edit line's validator, the key agent
// of the quick chooser and what it opens.
class tst_Chooser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void search_data();
    void search();
    void searchedTextsComeFromTheTree();
    void deleteMidPass();

    void listKeys();
    void shorterResultClamps();
    void validatorRefusesAfterNoMatch();

    void agentOpens_data();
    void agentOpens();
    void quickChooserCloses_data();
    void quickChooserCloses();
    void returnOpensTimeSharing();
    void focusedCommodityInChartMode_data();
    void focusedCommodityInChartMode();
    void selectionAfterRelogin();
    void chooseFromScript_data();
    void chooseFromScript();
    void normalChooserReadable();

private:
    // The worker's results, as the GUI thread receives them.
    struct Results
    {
        // One entry per signal, in order of arrival: the text searched and the rows found. Tests
        // watch its size to know that an answer has come.
        QList<QPair<QString, QVector<int>>> received;
    };
    void startWorker(KelvoAnalyst_MerpChooseThread& worker, Results& results);
    // An agent on a window with a content area "cent".
    void makeWindow();

    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    // Held by value and assigned anew in init(), so each test starts with empty records at the
    // same address.
    KelvoTest_DispatcherDouble m_dispatcher;
    std::unique_ptr<QWidget> m_window;
};

void tst_Chooser::initTestCase()
{
    m_market.reset(new KelvoTest_MarketFixture);
}

void tst_Chooser::init()
{
    // A QVERIFY that fails in init() makes Qt skip the test function, so no test runs on a pool
    // that was not built.
    QVERIFY(m_market->rebuild(demoMarkets()));
    m_dispatcher = KelvoTest_DispatcherDouble();
    KelvoAnalyst_DispatcherUi::setCurrent(&m_dispatcher);
}

void tst_Chooser::cleanup()
{
    // A test that stopped midway may leave its chooser open; with none left this deletes null,
    // which does nothing. The chooser goes before the window whose agent opened it, and the
    // dispatcher is withdrawn only after both are gone.
    delete openChooser();
    m_window.reset();
    KelvoAnalyst_DispatcherUi::setCurrent(nullptr);
}

void tst_Chooser::cleanupTestCase()
{
    // Freed here because the test object is a local of main() and would otherwise keep the fixture
    // until after the test run has ended.
    m_market.reset();
}

// The connection holds `results` by reference, so callers declare it before the worker and the
// worker is destroyed first. The snapshot is taken before start(), so the thread has its
// commodities from the beginning.
void tst_Chooser::startWorker(KelvoAnalyst_MerpChooseThread& worker, Results& results)
{
    // The worker object lives in the GUI thread: its results arrive queued.
    connect(&worker, &KelvoAnalyst_MerpChooseThread::signal_Return, this,
            [&results](QString code, QVector<int> list) { results.received.append(qMakePair(code, list)); });
    worker.takeSnapshot(m_market->pool());
    worker.start();
}

void tst_Chooser::makeWindow()
{
    m_window.reset(new QWidget);
    m_window->setGeometry(100, 80, 640, 480);
    auto* content = new QWidget(m_window.get());
    content->setObjectName(QStringLiteral("cent"));
    // Set in from the window's edges on every side, so that a chooser placed against the window
    // instead of "cent" would show up in agentOpens().
    content->setGeometry(20, 30, 500, 400);
    // The window is its parent and destroys it when m_window is reset.
    new KelvoAnalystUi_Choose::Agent(m_window.get());
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), kKelvoTestPatienceMs));
}

void tst_Chooser::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("nothing typed: all") << QString()
                                        << QStringList{"AG", "AU", "PT", "PD", "CU", "AL", "ZN", "SR", "CF", "M"};
    // PD is expected here and again under "pj" below, so its name has to be found by either
    // reading of its first character.
    QTest::newRow("an initial letter") << "b" << QStringList{"AG", "PT", "PD", "SR"};
    QTest::newRow("two initials") << "by" << QStringList{"AG"};
    QTest::newRow("initials in capitals") << "BY" << QStringList{"AG"};
    QTest::newRow("the second reading of a character") << "pj" << QStringList{"PD"};
    QTest::newRow("inside a code") << "u" << QStringList{"AU", "CU"};
    QTest::newRow("a code in small letters") << "ag" << QStringList{"AG"};
    QTest::newRow("part of a name") << QStringLiteral("金") << QStringList{"AU", "PT", "PD"};
    QTest::newRow("no match") << "q" << QStringList();
}

void tst_Chooser::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    Results results;
    KelvoAnalyst_MerpChooseThread worker;
    startWorker(worker, results);
    worker.setText(text);
    QTRY_COMPARE_WITH_TIMEOUT(results.received.size(), 1, kKelvoTestPatienceMs);
    // The worker reports the text in small letters: "BY" comes back as "by".
    QCOMPARE(results.received.at(0).first, text.toLower());
    // In the pool's order.
    QCOMPARE(codesOf(worker, results.received.at(0).second).size(), codes.size());
    QCOMPARE(codesOf(worker, results.received.at(0).second), poolOrder(codes));
}

void tst_Chooser::searchedTextsComeFromTheTree()
{
    Results results;
    KelvoAnalyst_MerpChooseThread worker;
    startWorker(worker, results);
    // With no text set this brings the first result but is no search: after "b" and "by" below
    // searchCount() is 2, not 3.
    worker.wakeUp();
    QTRY_COMPARE_WITH_TIMEOUT(results.received.size(), 1, kKelvoTestPatienceMs);
    // Each text is awaited before the next is set, so that each gets an answer of its own to
    // count.
    worker.setText(QStringLiteral("b"));
    QTRY_COMPARE_WITH_TIMEOUT(results.received.size(), 2, kKelvoTestPatienceMs);
    worker.setText(QStringLiteral("by"));
    QTRY_COMPARE_WITH_TIMEOUT(results.received.size(), 3, kKelvoTestPatienceMs);
    QCOMPARE(worker.searchCount(), 2);

    // Back and forth over texts met before: answered, nothing searched.
    worker.setText(QStringLiteral("b"));
    QTRY_COMPARE_WITH_TIMEOUT(results.received.size(), 4, kKelvoTestPatienceMs);
    worker.setText(QStringLiteral("BY"));
    QTRY_COMPARE_WITH_TIMEOUT(results.received.size(), 5, kKelvoTestPatienceMs);
    worker.setText(QString());
    QTRY_COMPARE_WITH_TIMEOUT(results.received.size(), 6, kKelvoTestPatienceMs);
    // Still 2: "b", "BY" (the same search as "by") and the empty text brought results four to six
    // without a new search. They are at indexes 3 to 5 of `received`.
    QCOMPARE(worker.searchCount(), 2);
    QCOMPARE(codesOf(worker, results.received.at(3).second), poolOrder({"AG", "PT", "PD", "SR"}));
    QCOMPARE(codesOf(worker, results.received.at(4).second), QStringList{"AG"});
    QCOMPARE(results.received.at(5).second.size(), 10);
}

// Deleting the list has to wait for a search already under way. The check is the number of hits: a
// pass that was broken off would report fewer than 200,000, or nothing.
void tst_Chooser::deleteMidPass()
{
    QVERIFY(m_market->rebuild(manyMarkets(200000)));
    auto* list = new KelvoAnalystUi_ChooseWidget;
    // The list starts its worker's first pass itself; once its rows show,
    // that pass has been told.
    QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(), 200000, kKelvoTestPatienceMs);
    // Guards `emitted` and `found`, which the worker's thread writes through the direct connection
    // below and this thread reads. Both are locals, so the worker must have ended before this
    // function returns.
    QMutex mutex;
    QStringList emitted;
    int found = -1;
    // Straight from the worker's thread: what the worker finished, whether
    // or not the list was there to show it.
    connect(&list->worker(), &KelvoAnalyst_MerpChooseThread::signal_Return, &list->worker(),
            [&](QString code, QVector<int> hits) {
                const QMutexLocker lock(&mutex);
                emitted << code;
                found = hits.size();
            },
            Qt::DirectConnection);

    // Every name's pinyin initials hold it, and no name or code does: the
    // pass reads every name's initials, and one cut short finds fewer.
    list->setSearchText(QStringLiteral("B"));
    // The count of 1 shows that the worker has taken up the search, so the delete does not come
    // ahead of it.
    QTRY_VERIFY_WITH_TIMEOUT(list->worker().searchCount() == 1, kKelvoTestPatienceMs);
    QElapsedTimer clock;
    clock.start();
    delete list;
    // The pass over every name ran to its end before the list went.
    {
        const QMutexLocker lock(&mutex);
        // Exactly one entry: the first pass, without a text, had been told before the connection
        // was made.
        QCOMPARE(emitted, QStringList{QStringLiteral("b")});
        QCOMPARE(found, 200000);
    }
    // Gives events still queued for the GUI thread their turn. Qt discards those posted to a
    // destroyed receiver, so a result meant for the deleted list must cause nothing here.
    QCoreApplication::processEvents();
    qInfo() << "deleting the list waited" << clock.elapsed() << "ms for the pass";
}

void tst_Chooser::listKeys()
{
    // Five rows high, eight results.
    KelvoAnalystUi_ChooseWidget list;
    // 26 pixels and five rows of 23 make 141, which gives the page step of 5 checked below. Eight
    // results then leave a scroll maximum of 8 - 5 = 3.
    list.resize(200, 26 + 5 * 23);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, kKelvoTestPatienceMs));
    // The worker's own first result has to be in before slot_Return() is called by hand; arriving
    // later, it would replace the eight rows.
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 10, kKelvoTestPatienceMs);
    list.slot_Return(QString(), QVector<int>{0, 1, 2, 3, 4, 5, 6, 7});
    QScrollBar* bar = list.scrollBar();
    QVERIFY(bar);
    QCOMPARE(bar->pageStep(), 5);
    QCOMPARE(bar->maximum(), 3);
    QVERIFY(bar->isVisible());

    // One move and the state expected after it. `selected` counts from the first visible row, so
    // the result chosen is scroll + selected: row 4 at scroll 3 is result 7, the last of eight.
    struct Step
    {
        int delta;
        int selected;
        int scroll;
    };
    const QList<Step> steps{
        {+1, 1, 0}, {+1, 2, 0}, {+1, 3, 0}, {+1, 4, 0},
        {+1, 4, 1}, // Down on the last visible row scrolls one
        {+1, 4, 2}, {+1, 4, 3},
        {+1, 4, 3}, // never past the last result
        {-1, 3, 3}, {-1, 2, 3}, {-1, 1, 3}, {-1, 0, 3},
        {-1, 0, 2}, // Up on the first visible row scrolls back
        {-1, 0, 1}, {-1, 0, 0},
        {-1, 0, 0}, // nothing above
    };
    for (int i = 0; i < steps.size(); ++i) {
        list.moveSelection(steps.at(i).delta);
        QVERIFY2(list.selectedRow() == steps.at(i).selected && bar->value() == steps.at(i).scroll,
                 qPrintable(QStringLiteral("step %1: row %2, scroll %3")
                                .arg(i)
                                .arg(list.selectedRow())
                                .arg(bar->value())));
    }
    const QStringList order = poolCodes();
    QCOMPARE(list.selectedMerp()->code, order.at(0));
    // Seven moves reach the last result and the other three must change nothing, so the selection
    // ends at result 7.
    for (int i = 0; i < 10; ++i)
        list.moveSelection(+1);
    QCOMPARE(list.selectedMerp()->code, order.at(7));
}

void tst_Chooser::shorterResultClamps()
{
    KelvoAnalystUi_ChooseWidget list;
    list.resize(200, 26 + 5 * 23);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, kKelvoTestPatienceMs));
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 10, kKelvoTestPatienceMs);
    // Nine moves down from result 0: four bring the selection to visible row 4 and five scroll,
    // which gives scroll 5 and result 5 + 4 = 9.
    for (int i = 0; i < 9; ++i)
        list.moveSelection(+1);
    QCOMPARE(list.scrollBar()->value(), 5);
    QCOMPARE(list.selectedRow(), 4);

    const QStringList order = poolCodes();
    // Six results in five rows allow a scroll of at most 6 - 5 = 1, so the scroll drops from 5 to
    // 1 while row 4 stays. Entry 1 + 4 = 5 of this list is snapshot row 9.
    list.slot_Return(QString(), QVector<int>{4, 5, 6, 7, 8, 9});
    QCOMPARE(list.scrollBar()->value(), 1);
    QCOMPARE(list.selectedRow(), 4);
    QCOMPARE(list.selectedMerp()->code, order.at(9));

    // Two results need no scrolling: the scroll falls to 0 and the row from 4 to 1, the last one
    // there is. Entry 1 is snapshot row 3.
    list.slot_Return(QString(), QVector<int>{2, 3});
    QCOMPARE(list.scrollBar()->value(), 0);
    QCOMPARE(list.selectedRow(), 1);
    QVERIFY(list.scrollBar()->isHidden());
    QCOMPARE(list.selectedMerp()->code, order.at(3));

    // An empty result selects nothing that exists.
    list.slot_Return(QString(), QVector<int>());
    QVERIFY(!list.selectedMerp());
}

void tst_Chooser::validatorRefusesAfterNoMatch()
{
    KelvoAnalystUi_Choose chooser(false);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser, kKelvoTestPatienceMs));
    QLineEdit* edit = chooser.lineEdit();
    QTRY_COMPARE_WITH_TIMEOUT(chooser.list()->rowCount(), 10, kKelvoTestPatienceMs);
    QTest::keyClicks(edit, QStringLiteral("q"));
    // The refusal rests on the empty result, so that result has to arrive before the next
    // character is typed.
    QTRY_COMPARE_WITH_TIMEOUT(chooser.list()->rowCount(), 0, kKelvoTestPatienceMs);
    QTest::keyClicks(edit, QStringLiteral("a"));
    // No wait is needed, as a line edit consults its validator while it handles the key.
    QCOMPARE(edit->text(), QStringLiteral("q"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString());
    // Emptying the line brings all ten rows back, and with them typing is accepted again, as "b"
    // shows.
    QTRY_COMPARE_WITH_TIMEOUT(chooser.list()->rowCount(), 10, kKelvoTestPatienceMs);
    QTest::keyClicks(edit, QStringLiteral("b"));
    QCOMPARE(edit->text(), QStringLiteral("b"));
}

void tst_Chooser::agentOpens_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // An empty text means that the key must not open a chooser.
    QTest::addColumn<QString>("text");
    QTest::newRow("a letter") << int(Qt::Key_A) << 0 << "a";
    QTest::newRow("a digit") << int(Qt::Key_7) << 0 << "7";
    QTest::newRow("a keypad digit") << int(Qt::Key_3) << int(Qt::KeypadModifier) << "3";
    QTest::newRow("Shift with a letter") << int(Qt::Key_A) << int(Qt::ShiftModifier) << QString();
    QTest::newRow("Ctrl with a letter") << int(Qt::Key_A) << int(Qt::ControlModifier) << QString();
    QTest::newRow("Alt with a letter") << int(Qt::Key_A) << int(Qt::AltModifier) << QString();
    QTest::newRow("a slash") << int(Qt::Key_Slash) << 0 << QString();
    QTest::newRow("F5") << int(Qt::Key_F5) << 0 << QString();
}

void tst_Chooser::agentOpens()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    makeWindow();
    // A letter's or digit's key code equals its character, so it converts directly: Key_A is "A",
    // made small. F5 has to be set apart, because its code is 0x01000034 and the low sixteen bits
    // alone would read as "4".
    const QString typed = key == Qt::Key_Slash ? QStringLiteral("/")
                          : key == Qt::Key_F5  ? QString()
                                               : QString(QChar(key)).toLower();
    // Built by hand so that text and modifiers are set apart from each other: the Shift, Ctrl and
    // Alt rows carry the same "a" as the plain letter, and only the modifier can make the agent
    // refuse.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), typed);
    QApplication::sendEvent(m_window.get(), &press);
    KelvoAnalystUi_Choose* chooser = openChooser();
    if (text.isEmpty()) {
        QVERIFY(!chooser);
        return;
    }
    QVERIFY(chooser);
    QVERIFY(chooser->isQuick());
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->lineEdit()->text(), text);
    QCOMPARE(chooser->size(), QSize(228, 223));
    const QWidget* content = m_window->findChild<QWidget*>(QStringLiteral("cent"));
    // With the window at (100, 80) and "cent" at (20, 30) sized 500 by 400, this corner is (619,
    // 509) and the chooser must end at (618, 508). The corner is taken from the real position, as
    // a window manager may have moved the window.
    const QPoint corner = content->mapToGlobal(content->rect().bottomRight());
    QCOMPARE(chooser->geometry().bottomRight(), corner - QPoint(1, 1));
    // The character typed is searched already.
    if (text == QLatin1String("a"))
        QTRY_COMPARE_WITH_TIMEOUT(codesOf(chooser->list()->worker(), chooser->list()->rows()),
                                  poolOrder({"AG", "AU", "AL"}), kKelvoTestPatienceMs);
}

void tst_Chooser::quickChooserCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the text emptied") << "empty";
    QTest::newRow("focus out") << "focus";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Escape after the focus went") << "both";
}

void tst_Chooser::quickChooserCloses()
{
    QFETCH(QString, how);
    makeWindow();
    QTest::keyClick(m_window.get(), Qt::Key_B);
    QPointer<KelvoAnalystUi_Choose> chooser = openChooser();
    QVERIFY(chooser);
    int destroyed = 0;
    connect(chooser, &QObject::destroyed, this, [&destroyed] { ++destroyed; });
    if (how == QLatin1String("empty"))
        QTest::keyClick(chooser->lineEdit(), Qt::Key_Backspace);
    // "both" passes through this block and the Escape below, so the chooser is asked to close
    // twice.
    if (how == QLatin1String("focus") || how == QLatin1String("both")) {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(chooser->lineEdit(), &out);
    }
    if (how == QLatin1String("escape") || how == QLatin1String("both"))
        QTest::keyClick(chooser->lineEdit(), Qt::Key_Escape);
    // Still there right after the events: the chooser is destroyed later, from the event loop, not
    // inside its own event handling.
    QVERIFY(chooser);
    QTRY_VERIFY_WITH_TIMEOUT(!chooser, kKelvoTestPatienceMs);
    // Delivers any deferred deletion still posted, so the count after it covers a second closing
    // request as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(destroyed, 1);
    // Closing without a choice must dispatch nothing.
    QVERIFY(m_dispatcher.funcs.isEmpty());
}

void tst_Chooser::returnOpensTimeSharing()
{
    makeWindow();
    QTest::keyClick(m_window.get(), Qt::Key_B);
    QPointer<KelvoAnalystUi_Choose> chooser = openChooser();
    QVERIFY(chooser);
    QTest::keyClick(chooser->lineEdit(), Qt::Key_Y);
    // Return takes the row selected at that moment, so the list must have narrowed to AG first.
    QTRY_COMPARE_WITH_TIMEOUT(codesOf(chooser->list()->worker(), chooser->list()->rows()), QStringList{"AG"},
                              kKelvoTestPatienceMs);
    QTest::keyClick(chooser->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!chooser, kKelvoTestPatienceMs);
    QCOMPARE(m_dispatcher.funcs.size(), 1);
    QCOMPARE(m_dispatcher.funcs.at(0).func, int(FUNC_FENSHI));
    QCOMPARE(m_dispatcher.funcs.at(0).para, QVariant(QVariantList{1, "AG", 9}));
}

void tst_Chooser::focusedCommodityInChartMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("chartsInView");
    // False in a single row: only when one chart (mode 0) is in view and the chosen commodity
    // already has the focus is there nothing to open. Changing any one of the three conditions
    // brings the dispatch back.
    QTest::addColumn<bool>("dispatched");
    QTest::newRow("focused, one chart") << 0 << true << true << false;
    QTest::newRow("focused, commodities") << 1 << true << true << true;
    QTest::newRow("focused, periods") << 2 << true << true << true;
    QTest::newRow("another, one chart") << 0 << false << true << true;
    // The quote page's highlighted row is the focused commodity.
    QTest::newRow("focused, one chart behind another page") << 0 << true << false << true;
}

void tst_Chooser::focusedCommodityInChartMode()
{
    QFETCH(int, mode);
    QFETCH(bool, focused);
    QFETCH(bool, chartsInView);
    QFETCH(bool, dispatched);
    KelvoAnalystLua_GraphWindow charts;
    QWidget quotes;
    // The cast gives both branches the common type QWidget*. The double keeps a pointer to a local
    // of this test, which the fresh double assigned in init() clears before the next one.
    m_dispatcher.page = chartsInView ? static_cast<QWidget*>(&charts) : &quotes;
    if (mode == 0)
        charts.setOneGraphInfo(9, QVariantList());
    else if (mode == 1)
        charts.setMoreMerpInfo(0);
    else
        charts.setMorePeriodInfo(QVariantList());
    QCOMPARE(charts.chartMode(), mode);
    // "by" finds AG below, so focusing AG makes the choice the commodity already focused, and
    // focusing AU makes it another.
    KelvoAnalyst_FocusMerpHelper::instance()->selectMerp(
        m_market->pool()->findMerp(1, focused ? QStringLiteral("AG") : QStringLiteral("AU")));

    KelvoAnalystUi_Choose chooser(true);
    chooser.lineEdit()->setText(QStringLiteral("by"));
    chooser.show();
    QTRY_COMPARE_WITH_TIMEOUT(chooser.list()->rowCount(), 1, kKelvoTestPatienceMs);
    chooser.slot_Accepted();
    QCOMPARE(m_dispatcher.funcs.size(), dispatched ? 1 : 0);
}

void tst_Chooser::selectionAfterRelogin()
{
    KelvoAnalystUi_Choose chooser(false);
    chooser.show();
    QTRY_COMPARE_WITH_TIMEOUT(chooser.list()->rowCount(), 10, kKelvoTestPatienceMs);
    // Points into the pool, so it is read before the rebuild below and not touched after it.
    tMerp* before = chooser.selectedMerp();
    QVERIFY(before);
    QCOMPARE(before->code, poolCodes().at(0));
    // Every login rebuilds the pool: the snapshot names nothing in it now,
    // not even a commodity of the same market and code.
    QVERIFY(m_market->rebuild(demoMarkets()));
    QVERIFY(!chooser.selectedMerp());
    chooser.slot_Accepted();
    QVERIFY(m_dispatcher.funcs.isEmpty());
}

void tst_Chooser::chooseFromScript_data()
{
    QTest::addColumn<bool>("relogin");
    QTest::addColumn<QString>("expression");
    // Empty stands for the pool's first code. The test looks it up itself, because Qt calls the
    // data function before init() has built the pool.
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("the first row, accepted") << false << "C.__choosemerp():__code()" << QByteArray();
    // select('#', ...) counts the values returned, so "0" means that the call gave back no value
    // at all, which differs from a nil.
    QTest::newRow("a login while the dialog is open") << true << "select('#', C.__choosemerp())" << QByteArray("0");
}

void tst_Chooser::chooseFromScript()
{
    QFETCH(bool, relogin);
    QFETCH(QString, expression);
    QFETCH(QByteArray, result);
    lua_State* L = KelvoAnalystLua_ScriptHost::instance()->interpreter();
    QCOMPARE(KelvoTest_Lua::run(L, QStringLiteral("C = _G['ctrl.meta']")), QByteArray());
    KelvoAnalystUi_MainWindow window;
    // Once the dialog shows every commodity: a login rebuilds the pool, or
    // not, and OK is pressed.
    bool accepted = false;
    // The script call below does not return while the dialog is open, so the user's part has to
    // run from a timer inside the dialog's modal loop. It looks every 20 ms until the dialog is
    // there with all ten rows.
    QTimer user;
    connect(&user, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<KelvoAnalystUi_Choose*>(QApplication::activeModalWidget());
        if (!dialog || dialog->list()->rowCount() != 10)
            return;
        // Stopped first, so that the steps below are done once.
        user.stop();
        QVERIFY(!dialog->isQuick());
        if (relogin)
            QVERIFY(m_market->rebuild(demoMarkets()));
        accepted = true;
        dialog->accept();
    });
    user.start(20);
    QCOMPARE(KelvoTest_Lua::valueText(L, expression), result.isEmpty() ? poolCodes().at(0).toLatin1() : result);
    QVERIFY(accepted);
    // The dialog object itself must be gone, as openChooser() would find a hidden one too.
    QVERIFY(!openChooser());
}

// The dialog's own frame paints its title in a band 30 pixels high: the
// caption and the edit line start below it, and "确定" reads white on a
// dark ground.
void tst_Chooser::normalChooserReadable()
{
    KelvoAnalystUi_Choose dialog(false, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kKelvoTestPatienceMs));
    for (const char* name : {"label", "lineEdit"}) {
        auto* widget = dialog.findChild<QWidget*>(QLatin1String(name));
        QVERIFY(widget);
        // Measured in the dialog's own coordinates, which holds even if the widget sits inside
        // another one.
        QVERIFY2(widget->mapTo(&dialog, QPoint(0, 0)).y() >= 30, name);
    }
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("m_pushButton_ok"));
    QVERIFY(ok);
    const QImage picture = ok->grab().toImage();
    // Three pixels are left out on each side, so that the button's edge does not count as contrast
    // between text and ground.
    const int contrast = KelvoTest_TextInk::contrast(picture, picture.rect().adjusted(3, 3, -3, -3));
    QVERIFY2(contrast >= 100, qPrintable(QString::number(contrast)));
}

// The test object is constructed before the helper receives argc and argv, so its constructor must
// not count on a running application; m_market is therefore created in initTestCase().
int main(int argc, char* argv[])
{
    tst_Chooser test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_Chooser.moc"
