/*
 * Runs the data manager against a loopback centre and checks what comes out at its edges: the
 * pool, the scripts, the trading double and the recorded windows. A case usually calls start(),
 * which logs in, hands the result to startLinks and returns once the quote link has subscribed;
 * from then on it sends frames from the centre and waits for signals or states. Links run on their
 * own threads and their results reach the pool through the GUI thread's event loop, so the checks
 * wait instead of reading at once. The smaller table-driven cases call the manager's decoding
 * functions directly. Every case gets a new centre and fixture.
 */
#include "BarText.h"
#include "DataManagerFixture.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_HistoryLoader.h"
#include "KelvoAnalyst_PriceInterfaceWire.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_WaitFor.h"
#include "LuaMarketTables.h"

#include <QtTest>
#include <cstring>

namespace {

using Frames = KelvoTest_MarketFrames;
using Result = QSharedPointer<KelvoAnalyst_JsonParserLogin>;
using Sessions = QMap<int, QList<int>>;

// The bytes expected on the quote connection for markets 1 and 2. The inner keys carry no quotes,
// so this is not strict JSON and is compared as bytes, including the blank line at the end.
const QByteArray kTwoMarkets("{\"cmdCode\":\"7004\",marketIDs:[{marketID:\"1\"},{marketID:\"2\"}]}\r\n\r\n");

// Seconds of the server clock (8 hours ahead of UTC) at a local time.
qint64 serverSecs(const QDateTime& local)
{
    // On a machine eight hours ahead of UTC, local noon is 04:00 UTC, and the added 28800 seconds
    // make the value read as 12:00.
    return local.toSecsSinceEpoch() + 8 * 3600;
}

const QDateTime kNoon(QDate(2024, 3, 1), QTime(12, 0));

// Quote words with every level word set apart: prices 9, 11, ... 19 and
// volumes 8, 10, ... 18, and word 1.
Frames::QuoteWords levelQuote(float price)
{
    // Distinct values make a mix-up of two words visible. For a price of 3500.5, word 8 holds 80
    // and word 9 holds 3502.5, word 18 holds 180 and word 19 holds 3505.0; word 1 is half a unit
    // above the price.
    Frames::QuoteWords words = Frames::quoteWords(price, 100, serverSecs(kNoon), 5000.0f);
    Frames::setFloat(words, 1, price + 0.5f);
    for (int word = 8; word < 20; word += 2) {
        words[word] = quint32(word * 10);
        Frames::setFloat(words, word + 1, price + float(word) / 4);
    }
    return words;
}

// A quote packet as the quote link makes it.
QByteArray packet(const QByteArray& codeBytes, qint32 market, const Frames::QuoteWords& words)
{
    // Layout: a 32-bit code length, the code bytes without a terminator, a 32-bit market number,
    // then the quote words, all in the machine's byte order. The length is taken from the byte
    // array, so a code with a NUL inside is carried whole.
    QByteArray bytes;
    const qint32 n = codeBytes.size();
    bytes.append(reinterpret_cast<const char*>(&n), 4);
    bytes.append(codeBytes);
    bytes.append(reinterpret_cast<const char*>(&market), 4);
    for (quint32 word : words)
        bytes.append(reinterpret_cast<const char*>(&word), 4);
    return bytes;
}

// Stand-in for the commodity table's "__detail" of the bindings: the data
// pool's detail table of the commodity, nil when it has no quote.
int merpDetail(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_getfield(L, 1, "__uuid");
    const int handle = int(lua_tointeger(L, -1));
    // The handle has been copied out, so the field can go; the stack then holds just the argument
    // again before the detail table is pushed.
    lua_pop(L, 1);
    if (!LuaMarketTables::pushDetailByHandle(L, *KelvoAnalyst_DataPool::instance(), handle))
        lua_pushnil(L);
    // One value is returned on both paths, the table or the nil pushed in its place.
    return 1;
}

// Adds the function to the metatable shared by the commodity tables, so one call serves all
// commodities. The metatable must be registered already: otherwise a nil is fetched here and
// setting the field on it raises a Lua error.
void installDetail(lua_State* L)
{
    luaL_getmetatable(L, "merp.meta");
    lua_pushcfunction(L, merpDetail);
    lua_setfield(L, -2, "__detail");
    lua_pop(L, 1);
}

// The double records every command in one list; this picks the price commands and keeps their
// order.
QList<KelvoTest_TradeDouble::Command> priceCommands(const KelvoTest_TradeDouble& trade)
{
    QList<KelvoTest_TradeDouble::Command> found;
    for (const KelvoTest_TradeDouble::Command& command : trade.commands) {
        if (command.cmd == CmdPriceData)
            found << command;
    }
    return found;
}

// Builds one session record. The weekdays are a bit mask in which bit 1 is Monday and bit 7 is
// Sunday; each pair is an opening and a closing minute of the day, and a close smaller than its
// opening means the next day.
tLoginSessions record(int index, int weekdays, const QList<QPair<int, int>>& pairs)
{
    tLoginSessions r;
    r.index = qint16(index);
    r.weekdays = quint8(weekdays);
    r.count = quint8(pairs.size());
    for (int i = 0; i < pairs.size(); ++i) {
        r.opens[i] = qint16(pairs[i].first);
        r.closes[i] = qint16(pairs[i].second);
    }
    return r;
}

// A login result of market 7 with the commodity "AG".
KelvoAnalyst_JsonParserLogin oneCommodity(const QSet<int>& sessionIds = QSet<int>())
{
    // The market id is text in the login result, "7", while the pool is later asked for the number
    // 7.
    tLoginMerp entry;
    entry.code = QStringLiteral("AG");
    entry.sessionIds = sessionIds;
    tLoginMarket market;
    market.id = QStringLiteral("7");
    market.merps << entry;
    KelvoAnalyst_JsonParserLogin result;
    result.markets << market;
    return result;
}

// Waits without running the event loop, so that what the links' threads
// queue for the GUI thread stays queued.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds without any
    // wait.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Sleeping lets the links' threads go on without handling any of this thread's events,
        // unlike QTest::qWait.
        QThread::msleep(2);
    }
    return true;
}

} // namespace

// Lets the type be used in QVariant and as a test data column. The alias is needed because the
// comma in QMap<int, QList<int>> would split the macro's argument.
Q_DECLARE_METATYPE(Sessions)
Q_DECLARE_METATYPE(tLoginSessions)

// The data manager: the login result into the data pool, the links it
// starts against a loopback centre, quotes and series into the pool and to
// the trading plug-in, and the road back to the login dialog.
class tst_DataManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void subscription_data();
    void subscription();
    void sessions_data();
    void sessions();
    void priceDataList();
    void decodePrice_data();
    void decodePrice();
    void unreadablePacketsAreDropped_data();
    void unreadablePacketsAreDropped();

    void loginFillsThePoolAndStartsTheLinks();
    void quotesReachScriptsAndTrading();
    void chartRequestIsAnsweredAndMerged();
    void lostChartConnectionPutsPendingRequestsBack();
    void serverOverrides_data();
    void serverOverrides();
    void priceIpMovesOnlyTheQuoteLink();
    void droppedQuoteConnectionSubscribesAgain();
    void loginEndStartsRelogin_data();
    void loginEndStartsRelogin();
    void loginEndWhileADialogIsOpen();
    void reloginThatLogsInKeepsTheProgram();
    void endOfAReplacedLoginLinkChangesNothing();
    void queuedQuotesOfDroppedLinksAreIgnored();
    void stopLinksWhileConnected();
    void loginAndRegisterDialogs();

private:
    // Logs in on the centre (markets 1 "AG", "AU" and 2 "CU") and starts
    // the links; the quote link's subscription has come.
    Result start();
    tMerp* merp(int market, const QString& code) const { return m_f->pool()->findMerp(market, code); }

    // Made anew by init for each case. The manager is told of the login link but this class owns
    // it, so the link has to be taken from the manager before it is destroyed.
    std::unique_ptr<DataManagerFixture> m_f;
    std::unique_ptr<KelvoTest_MarketCentre> m_centre;
    std::unique_ptr<KelvoAnalyst_LoginInterface> m_loginLink;
};

// Runs before each case and each data row. With a new centre, connections count from 0 in every
// case, which is what the indices passed to the centre's methods rely on.
void tst_DataManager::init()
{
    m_centre.reset(new KelvoTest_MarketCentre);
    m_centre->addMarket(1, QStringLiteral("现货"), {QStringLiteral("AG"), QStringLiteral("AU")});
    m_centre->addMarket(2, QStringLiteral("夜盘"), {QStringLiteral("CU")});
    m_centre->answerLogins(42);
    m_f.reset(new DataManagerFixture);
}

void tst_DataManager::cleanup()
{
    // The links go first, while the centre they talk to still exists. Then the manager lets go of
    // the login link before that is destroyed, so its end is not taken for a lost login.
    m_f->dm()->stopLinks();
    m_f->dm()->setLoginLink(nullptr);
    m_loginLink.reset();
    m_f.reset();
    m_centre.reset();
}

// Gives an empty pointer if the login fails or the subscription does not come, so callers wrap it
// in QVERIFY. On success connection 0 of the quote server is ready for use. The chart link is not
// waited for and may still be connecting.
Result tst_DataManager::start()
{
    const Result result = m_f->login(*m_centre, &m_loginLink);
    if (!result || result->status != 0)
        return {};
    m_f->dm()->startLinks(*result);
    if (!m_centre->waitForSubscription(0))
        return {};
    return result;
}

void tst_DataManager::subscription_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QByteArray>("expected");
    // Without markets the command is still complete, with an empty list.
    QTest::newRow("no markets") << QStringList() << QByteArray("{\"cmdCode\":\"7004\",marketIDs:[]}\r\n\r\n");
    QTest::newRow("one") << QStringList{"5"}
                         << QByteArray("{\"cmdCode\":\"7004\",marketIDs:[{marketID:\"5\"}]}\r\n\r\n");
    // The ids follow the order of the login result and are not sorted.
    QTest::newRow("two in order") << QStringList{"2", "1"}
                                  << QByteArray("{\"cmdCode\":\"7004\",marketIDs:[{marketID:\"2\"},"
                                                "{marketID:\"1\"}]}\r\n\r\n");
    // A text id from the server cannot end its string.
    QTest::newRow("quote in an id") << QStringList{"7\"}]"}
                                    << QByteArray("{\"cmdCode\":\"7004\",marketIDs:[{marketID:\"7\\\"}]\"}]}\r\n\r\n");
}

void tst_DataManager::subscription()
{
    QFETCH(QStringList, ids);
    QFETCH(QByteArray, expected);
    KelvoAnalyst_JsonParserLogin result;
    for (const QString& id : ids) {
        tLoginMarket market;
        market.id = id;
        result.markets << market;
    }
    // Only the ids are filled in: the text is made from the login result alone, without a link or
    // connection.
    QCOMPARE(KelvoAnalyst_PriceInterfaceWire::marketSubscription(result), expected);
}

void tst_DataManager::sessions_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QList<tLoginSessions>>("records");
    QTest::addColumn<Sessions>("expected");

    // Bit 1 of the mask leads to key 1 of the expected map.
    const int monday = 1 << 1;
    // The first opening stays a minute of the day, the rest become offsets from it: 690 - 540 =
    // 150, 780 - 540 = 240, 900 - 540 = 360.
    QTest::newRow("two pairs on Monday") << QList<int>{1}
                                         << QList<tLoginSessions>{record(1, monday, {{540, 690}, {780, 900}})}
                                         << Sessions{{1, {540, 150, 240, 360}}};
    // The close at 02:30 lies before the opening at 21:00, so a day is added: 150 - 1260 + 1440 =
    // 330.
    QTest::newRow("past midnight") << QList<int>{3} << QList<tLoginSessions>{record(3, 1 << 3, {{1260, 150}})}
                                   << Sessions{{3, {1260, 330}}};
    // One record serves all weekdays in its mask: bits 1 and 7 give Monday and Sunday the same
    // list, with 615 - 570 = 45.
    QTest::newRow("several weekdays") << QList<int>{1}
                                      << QList<tLoginSessions>{record(1, (1 << 1) | (1 << 7), {{570, 615}})}
                                      << Sessions{{1, {570, 45}}, {7, {570, 45}}};
    // A night record and a day record on one weekday join in id order; the
    // day session opens "before" the night one and wraps.
    QTest::newRow("two records, ascending ids")
        << QList<int>{9, 2} << QList<tLoginSessions>{record(2, monday, {{1260, 150}}), record(9, monday, {{540, 690}})}
        << Sessions{{1, {1260, 330, 720, 870}}};
    // The commodity names session 4, for which there is no record: no weekday appears in the map,
    // and it is no error.
    QTest::newRow("missing record adds nothing") << QList<int>{4} << QList<tLoginSessions>{} << Sessions{};
    // Bit 0 stands for no weekday and adds no key. Monday does get a key, with an empty list, so
    // readers of the sessions must cope with a day that has no opening.
    QTest::newRow("bit 0 and no pairs") << QList<int>{1} << QList<tLoginSessions>{record(1, 1 | monday, {})}
                                        << Sessions{{1, {}}};
}

void tst_DataManager::sessions()
{
    QFETCH(QList<int>, ids);
    QFETCH(QList<tLoginSessions>, records);
    QFETCH(Sessions, expected);

    // The ids go through a QSet, which keeps no order. The expected lists therefore depend on
    // applyLoginResult visiting the ids in ascending order itself.
    KelvoAnalyst_JsonParserLogin result = oneCommodity(QSet<int>(ids.begin(), ids.end()));
    for (const tLoginSessions& r : records)
        result.sessionRecords.insert(r.index, r);

    m_f->dm()->applyLoginResult(result);
    tMerp* ag = merp(7, QStringLiteral("AG"));
    QVERIFY(ag);
    // The whole map is compared, so a superfluous weekday fails as well as a missing one.
    QCOMPARE(ag->sessions, expected);
}

void tst_DataManager::priceDataList()
{
    const Frames::QuoteWords words = levelQuote(3500.5f);
    const QVariantList list = KelvoAnalyst_DataManager::priceDataList(7, QStringLiteral("AG"), words.constData());
    // The list is read by position and type on the other side, hence the checks of userType next
    // to the values: a double in place of a float would convert quietly.
    QCOMPARE(list.size(), int(PD_EntryCount));
    QCOMPARE(list[PD_Market].userType(), int(QMetaType::Int));
    QCOMPARE(list[PD_Market].toInt(), 7);
    QCOMPARE(list[PD_Code].userType(), int(QMetaType::QString));
    QCOMPARE(list[PD_Code].toString(), QStringLiteral("AG"));
    // The quote words behind the six price entries, in list order. The words do not ascend: the
    // list takes 9, 15, 11, 17, 13, 19. The volume sits one word before its price, so the first
    // pair is word 9 and word 8 with the value (9 - 1) * 10 = 80.
    const int priceWords[] = {9, 15, 11, 17, 13, 19};
    for (int level = 0; level < 6; ++level) {
        const QVariant price = list[2 + 2 * level];
        const QVariant volume = list[3 + 2 * level];
        QCOMPARE(price.userType(), int(QMetaType::Float));
        QCOMPARE(price.value<float>(), Frames::floatOf(words[priceWords[level]]));
        QCOMPARE(volume.userType(), int(QMetaType::Int));
        QCOMPARE(volume.toInt(), (priceWords[level] - 1) * 10);
    }
    QCOMPARE(list[PD_LastPrice].userType(), int(QMetaType::Float));
    QCOMPARE(list[PD_LastPrice].value<float>(), 3500.5f);
    QCOMPARE(list[PD_Word1].userType(), int(QMetaType::Float));
    // Word 1 was set to price + 0.5, which tells it apart from the last price.
    QCOMPARE(list[PD_Word1].value<float>(), 3501.0f);
}

// The columns applied and forwarded are separate because the pool and the plug-in are served
// independently: a quote may reach either one without the other.
void tst_DataManager::decodePrice_data()
{
    QTest::addColumn<QByteArray>("codeBytes");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("withPlugin");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("forwarded");

    // One of the two trade flags is enough to forward; this row and the next set them singly.
    QTest::newRow("trade0") << QByteArray("AG") << quint32(F_HAS_TRADE0) << true << true << true;
    QTest::newRow("trade1") << QByteArray("AG") << quint32(F_HAS_TRADE1) << true << true << true;
    QTest::newRow("trading off") << QByteArray("AG") << quint32(0) << true << true << false;
    QTest::newRow("no plug-in") << QByteArray("AG") << quint32(F_HAS_TRADE0) << false << true << false;
    // The length says five bytes, but the code ends at the NUL, so the quote still finds "AG".
    QTest::newRow("NUL inside the code") << QByteArray("AG\0XY", 5) << quint32(F_HAS_TRADE0) << true << true << true;
    // Forwarded even when the pool does not know the commodity.
    QTest::newRow("unknown commodity") << QByteArray("ZZ") << quint32(F_HAS_TRADE0) << true << false << true;
}

void tst_DataManager::decodePrice()
{
    QFETCH(QByteArray, codeBytes);
    QFETCH(quint32, flags);
    QFETCH(bool, withPlugin);
    QFETCH(bool, applied);
    QFETCH(bool, forwarded);

    // The pool needs the commodity before the packet comes, or the quote would have nowhere to go.
    m_f->dm()->applyLoginResult(oneCommodity());
    m_f->config().flags = flags;
    if (!withPlugin)
        m_f->ui.trade = nullptr;

    // decodePrice is called on this thread, so the count can be read right after the call without
    // waiting.
    KelvoTest_SignalWaiter changes(m_f->pool(), &KelvoAnalyst_DataPool::signal_PriceDataChanged);
    m_f->dm()->decodePrice(packet(codeBytes, 7, levelQuote(3500.5f)));

    tMerp* ag = merp(7, QStringLiteral("AG"));
    // A commodity that got no quote keeps a last price of 0.
    QCOMPARE(ag->lastPrice(), applied ? 3500.5 : 0.0);
    QCOMPARE(changes.count(), applied ? 1 : 0);
    const QList<KelvoTest_TradeDouble::Command> sent = priceCommands(m_f->trade);
    QCOMPARE(sent.size(), forwarded ? 1 : 0);
    if (forwarded) {
        const QVariantList list = sent[0].paras.toList();
        QCOMPARE(list.size(), int(PD_EntryCount));
        // constData() ends at the first NUL, so the expected text for the five-byte code is "AG".
        QCOMPARE(list[PD_Code].toString(), QString::fromLatin1(codeBytes.constData()));
        QCOMPARE(list[PD_Market].toInt(), 7);
    }
}

void tst_DataManager::unreadablePacketsAreDropped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = packet("AG", 7, levelQuote(1.0f));
    QTest::newRow("empty") << QByteArray();
    // One byte missing at the end: a packet is used only if the last word is complete.
    QTest::newRow("short body") << good.left(good.size() - 1);
    // Four 0xff bytes are -1 as a signed length. It must be refused before it is used to find the
    // market number behind the code.
    QTest::newRow("negative code length") << QByteArray("\xff\xff\xff\xff", 4) + good.mid(4);
    // In little-endian order these bytes are 65536, far more than the packet holds.
    QTest::newRow("code length past the end") << QByteArray("\x00\x00\x01\x00", 4) + good.mid(4);
}

void tst_DataManager::unreadablePacketsAreDropped()
{
    QFETCH(QByteArray, bytes);
    // Trading is switched on so that a packet wrongly let through would also show up as a command.
    m_f->config().flags = F_HAS_TRADE0;
    KelvoTest_SignalWaiter changes(m_f->pool(), &KelvoAnalyst_DataPool::signal_PriceDataChanged);
    m_f->dm()->decodePrice(bytes);
    QCOMPARE(changes.count(), 0);
    QVERIFY(m_f->trade.commands.isEmpty());
}

void tst_DataManager::loginFillsThePoolAndStartsTheLinks()
{
    // Made before start(), since a link may connect while start() is still waiting for the
    // subscription.
    KelvoTest_SignalWaiter states(m_f->dm(), &KelvoAnalyst_DataManager::signal_ConnectionStateChange);
    const Result result = start();
    QVERIFY(result);
    KelvoAnalyst_DataManager* dm = m_f->dm();

    // Both markets with their commodities, for the program and for scripts.
    QCOMPARE(m_f->pool()->markets().size(), 2);
    QVERIFY(merp(1, QStringLiteral("AG")) && merp(1, QStringLiteral("AU")) && merp(2, QStringLiteral("CU")));
    // datapool is indexed by market id, and each market counts its commodities from 1.
    QCOMPARE(KelvoTest_Lua::valueText(m_f->L(), "#datapool[1].merps .. ',' .. #datapool[2].merps"), QByteArray("2,1"));

    // Exactly the subscription, and nothing before it.
    QCOMPARE(m_centre->subscription(0), kTwoMarkets);
    QVERIFY(m_centre->quotes().received(0).startsWith(kTwoMarkets));
    QVERIFY(m_centre->charts().waitForConnections(1));

    QVERIFY(dm->loggedIn());
    QCOMPARE(dm->quoteHost(), QStringLiteral("127.0.0.1"));
    // Compared as unsigned 16-bit values: a port above 32767 that passed through a signed short,
    // 50000 as -15536 for example, still matches.
    QCOMPARE(quint16(dm->quotePort()), m_centre->quotes().port());
    QCOMPARE(quint16(dm->chartPort()), m_centre->charts().port());
    // The login result's default intervals.
    QCOMPARE(dm->quoteLink()->heartSecs(), 20);
    QCOMPARE(dm->chartLink()->heartSecs(), 20);
    QCOMPARE(m_loginLink->heartSecs(), 200);

    // The quote link is attached first and the chart link second; each indicator must get its own
    // link, hence the comparison of the pointers.
    QCOMPARE(m_f->ui.attached.size(), 2);
    QCOMPARE(m_f->ui.attached[0].indicator, QStringLiteral("indicator_price"));
    QCOMPARE(m_f->ui.attached[0].caption, QStringLiteral("报价网络"));
    QCOMPARE(m_f->ui.attached[0].link, static_cast<QObject*>(dm->quoteLink()));
    QCOMPARE(m_f->ui.attached[1].indicator, QStringLiteral("indicator_graph"));
    QCOMPARE(m_f->ui.attached[1].caption, QStringLiteral("图形网络"));
    QCOMPARE(m_f->ui.attached[1].link, static_cast<QObject*>(dm->chartLink()));
    // One login result means one refresh of the market list and one initialisation, however many
    // markets it holds.
    QCOMPARE(m_f->ui.marketRefreshes, 1);
    QCOMPARE(m_f->ui.initialised, 1);
    // One change per link connecting.
    QVERIFY(states.wait(2));
}

void tst_DataManager::quotesReachScriptsAndTrading()
{
    m_f->config().flags = F_HAS_TRADE0;
    QVERIFY(start());
    // The script's __detail call needs this function, and it must be in place before the first
    // script text below.
    installDetail(m_f->L());
    KelvoTest_SignalWaiter changes(m_f->pool(), &KelvoAnalyst_DataPool::signal_PriceDataChanged);

    // The kind-1 frames came with the subscription; now a kind-2.
    m_centre->sendQuote(0, 1, QStringLiteral("AU"), levelQuote(2345.25f));
    QVERIFY(changes.wait(1));
    // The signal's first value is the commodity's merpIndex, by which a listener finds the changed
    // row.
    QCOMPARE(changes.at(0).value(0).toInt(), merp(1, QStringLiteral("AU"))->merpIndex);

    // In the detail table entry 3 is the last price and entry 1 the code. merps[2] is "AU", the
    // second commodity the centre was given for market 1.
    QCOMPARE(KelvoTest_Lua::valueText(m_f->L(), "datapool[1].merps[2]:__detail()[3]"), QByteArray("2345.25"));
    QCOMPARE(KelvoTest_Lua::valueText(m_f->L(), "datapool[1].merps[2]:__detail()[1]"), QByteArray("AU"));
    // The other commodity of the market got nothing.
    QCOMPARE(KelvoTest_Lua::valueText(m_f->L(), "datapool[1].merps[1]:__detail()[3]"), QByteArray("0"));

    const QList<KelvoTest_TradeDouble::Command> sent = priceCommands(m_f->trade);
    // A single command: the frames that came with the subscription forward nothing to trading.
    QCOMPARE(sent.size(), 1);
    const QVariantList list = sent[0].paras.toList();
    // Written as plain numbers instead of the PD_ names, so the check holds the layout itself: an
    // entry inserted into the enumeration would fail here.
    QCOMPARE(list.size(), 16);
    QCOMPARE(list[0].userType(), int(QMetaType::Int));
    QCOMPARE(list[0].toInt(), 1);
    QCOMPARE(list[1].userType(), int(QMetaType::QString));
    QCOMPARE(list[1].toString(), QStringLiteral("AU"));
    for (int i = 2; i < 14; i += 2) {
        QCOMPARE(list[i].userType(), int(QMetaType::Float));
        QCOMPARE(list[i + 1].userType(), int(QMetaType::Int));
    }
    // Entry 2 is word 9, the price plus 8 / 4, so 2347.25; entry 3 is word 8, 8 * 10 = 80.
    QCOMPARE(list[2].value<float>(), 2345.25f + 8.0f / 4);
    QCOMPARE(list[3].toInt(), 80);
    QCOMPARE(list[14].userType(), int(QMetaType::Float));
    QCOMPARE(list[14].value<float>(), 2345.25f);
    QCOMPARE(list[15].userType(), int(QMetaType::Float));
    QCOMPARE(list[15].value<float>(), 2345.75f);
}

void tst_DataManager::lostChartConnectionPutsPendingRequestsBack()
{
    QVERIFY(start());
    KelvoAnalyst_GraphInterface* chartLink = m_f->dm()->chartLink();
    // start() waits for the quote link alone, and the request below needs a connected chart link.
    QVERIFY(QTest::qWaitFor([&] { return chartLink->isConnected(); }, kKelvoTestPatienceMs));
    tMerp* ag = merp(1, QStringLiteral("AG"));
    QVERIFY(KelvoAnalyst_HistoryLoader::requestHistory(ag, 0, chartLink));
    QVERIFY(m_centre->waitForHistoryRequests(0, 1));
    // The state turns to pending with the request, before any answer.
    QCOMPARE(ag->dataStates[0], int(tMerp::HistoryPending));

    m_centre->charts().drop(0);
    // Back to none, the period can be requested again. If it stayed pending, the answer lost with
    // the connection would be waited for without end.
    QVERIFY(QTest::qWaitFor([&] { return ag->dataStates[0] == tMerp::HistoryNone; }, kKelvoTestPatienceMs));
}

void tst_DataManager::chartRequestIsAnsweredAndMerged()
{
    QVERIFY(start());
    KelvoAnalyst_GraphInterface* chartLink = m_f->dm()->chartLink();
    QVERIFY(QTest::qWaitFor([&] { return chartLink->isConnected(); }, kKelvoTestPatienceMs));
    // The signal waiter is set up before the request, so that the answer's change cannot be
    // missed.
    tMerp* ag = merp(1, QStringLiteral("AG"));
    KelvoTest_SignalWaiter changes(m_f->pool(), &KelvoAnalyst_DataPool::signal_GraphDataChanged);

    QVERIFY(KelvoAnalyst_HistoryLoader::requestHistory(ag, 0, chartLink));
    QVERIFY(m_centre->waitForHistoryRequests(0, 1));
    // The request names the commodity by market number and code, and the period by its name:
    // period 0 goes out as "M1".
    const QJsonObject request = m_centre->historyRequests(0).at(0);
    QCOMPARE(request.value("cmdCode").toString(), QStringLiteral("7002"));
    QCOMPARE(request.value("marketID").toInt(), 1);
    QCOMPARE(request.value("mpCode").toString(), QStringLiteral("AG"));
    QCOMPARE(request.value("time").toString(), QStringLiteral("M1"));

    // Newest first on the wire, oldest first in the history.
    auto bar = [](int minute, float close) {
        // bar(1, 11.0f) is the minute after noon with a high of 12, a low of 10 and a volume of
        // 10. It appears below as "03-01 12:01:00 11 12 10 11 10".
        return Frames::Bar{close, close, close + 1, close - 1, 10, serverSecs(kNoon.addSecs(60 * minute))};
    };
    m_centre->charts().send(
        0,
        {KelvoTest_TcpServer::whole(KelvoTest_MarketCentre::seriesFrames(1, "AG", 0, {bar(2, 12.0f), bar(1, 11.0f)}))});
    // wait counts from the waiter's creation, so the later wait(2) means one more change and not
    // two.
    QVERIFY(changes.wait(1));
    QCOMPARE(ag->dataStates[0], int(tMerp::HistoryLoaded));
    QCOMPARE(describeBars(ag->histories.value(0)),
             QStringList({"03-01 12:01:00 11 12 10 11 10", "03-01 12:02:00 12 13 11 12 10"}));

    // Older bars go in front of what is held.
    QVERIFY(KelvoAnalyst_HistoryLoader::requestHistory(ag, 0, chartLink));
    QVERIFY(m_centre->waitForHistoryRequests(0, 2));
    // EndTime is the time of the oldest bar held, 12:01, so the centre knows to send what lies
    // before it. The first request needed no such limit.
    QCOMPARE(m_centre->historyRequests(0).at(1).value("EndTime").toString(), QStringLiteral("2024-03-01 12:01:00"));
    m_centre->charts().send(
        0,
        {KelvoTest_TcpServer::whole(KelvoTest_MarketCentre::seriesFrames(1, "AG", 0, {bar(0, 10.0f), bar(-1, 9.0f)}))});
    QVERIFY(changes.wait(2));
    QCOMPARE(describeBars(ag->histories.value(0)),
             QStringList({"03-01 11:59:00 9 10 8 9 10", "03-01 12:00:00 10 11 9 10 10", "03-01 12:01:00 11 12 10 11 10",
                          "03-01 12:02:00 12 13 11 12 10"}));

    // A series for a commodity nobody knows is dropped.
    m_centre->charts().send(
        0, {KelvoTest_TcpServer::whole(KelvoTest_MarketCentre::seriesFrames(1, "ZZ", 0, {bar(3, 13.0f)}))});
    // Two changes have been counted; a third within 300 ms would mean that the unknown commodity's
    // series was merged somewhere. A negative check like this has to spend its full time.
    QVERIFY(!changes.wait(3, 300));
}

void tst_DataManager::serverOverrides_data()
{
    // An invalid QVariant() in a column stands for a setting that is not given.
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QVariant>("priceIp");
    QTest::addColumn<QVariant>("pricePort");
    QTest::addColumn<QVariant>("graphIp");
    QTest::addColumn<QVariant>("graphPort");
    QTest::addColumn<QString>("quoteHost");
    QTest::addColumn<int>("quotePort");
    QTest::addColumn<QString>("chartHost");
    QTest::addColumn<int>("chartPort");

    // The login result says "" 1001 for quotes and "" 1002 for charts.
    const QString local = QStringLiteral("127.0.0.1");
    QTest::newRow("only priceIp") << true << QVariant(local) << QVariant() << QVariant() << QVariant() << local << 1001
                                  << QString() << 1002;
    QTest::newRow("only graphIp") << true << QVariant() << QVariant() << QVariant(local) << QVariant() << QString()
                                  << 1001 << local << 1002;
    // All four settings are present, but without the flag the login result decides.
    QTest::newRow("flag off") << false << QVariant(local) << QVariant("2001") << QVariant(local) << QVariant(2002)
                              << QString() << 1001 << QString() << 1002;
    // A port is accepted as text and as a number.
    QTest::newRow("ports as text and number") << true << QVariant() << QVariant("2001") << QVariant() << QVariant(2002)
                                              << QString() << 2001 << QString() << 2002;
    // Port 0, as text or as a number, does not replace the login result's port.
    QTest::newRow("empty and zero keep") << true << QVariant("") << QVariant("0") << QVariant("") << QVariant(0)
                                         << QString() << 1001 << QString() << 1002;
    // The text must be a number as a whole: "20x1" is not read as 20.
    QTest::newRow("not a number keeps") << true << QVariant() << QVariant("20x1") << QVariant() << QVariant("port")
                                        << QString() << 1001 << QString() << 1002;
}

void tst_DataManager::serverOverrides()
{
    QFETCH(bool, flag);
    QFETCH(QVariant, priceIp);
    QFETCH(QVariant, pricePort);
    QFETCH(QVariant, graphIp);
    QFETCH(QVariant, graphPort);

    m_f->config().flags = flag ? quint32(F_SERVER_OVERRIDE) : 0u;
    KelvoAnalyst_DataManager* dm = m_f->dm();
    // The settings are read from the manager's properties when the links start, so they have to be
    // set before startLinks.
    dm->setProperty("priceIp", priceIp);
    dm->setProperty("pricePort", pricePort);
    dm->setProperty("graphIp", graphIp);
    dm->setProperty("graphPort", graphPort);
    KelvoAnalyst_JsonParserLogin result;
    result.PIP = QString();
    result.PPort = 1001;
    result.GIP = QString();
    result.GPort = 1002;
    dm->startLinks(result);

    // QTEST compares with the column of that name in the current row. Hosts and ports can be read
    // at once, without waiting for a connection.
    QTEST(dm->quoteHost(), "quoteHost");
    QTEST(dm->quotePort(), "quotePort");
    QTEST(dm->chartHost(), "chartHost");
    QTEST(dm->chartPort(), "chartPort");
}

void tst_DataManager::priceIpMovesOnlyTheQuoteLink()
{
    // The centre's quote host is wrong in the login result; the hidden
    // setting puts it right, and the chart-data link keeps its own.
    QJsonObject para = m_centre->loginPara();
    para.insert("PIP", "");
    // The changed answer must be in place before the login below, which is when the centre sends
    // it.
    m_centre->login().setLoginAnswer(KelvoTest_LoginServer::loginReply(0, 42, para));
    m_f->config().flags = F_SERVER_OVERRIDE;
    m_f->dm()->setProperty("priceIp", QStringLiteral("127.0.0.1"));

    const Result result = m_f->login(*m_centre, &m_loginLink);
    QVERIFY(result);
    QCOMPARE(result->PIP, QString());
    m_f->dm()->startLinks(*result);
    // The subscription can arrive only if the quote link went to the overriding address, as the
    // login result gives none.
    QVERIFY(m_centre->waitForSubscription(0));
    QCOMPARE(m_centre->subscription(0), kTwoMarkets);
    QVERIFY(m_centre->charts().waitForConnections(1));
    QCOMPARE(m_f->dm()->chartHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(quint16(m_f->dm()->chartPort()), m_centre->charts().port());
}

void tst_DataManager::droppedQuoteConnectionSubscribesAgain()
{
    QVERIFY(start());
    m_f->quickReconnects();
    KelvoTest_SignalWaiter changes(m_f->pool(), &KelvoAnalyst_DataPool::signal_PriceDataChanged);
    m_centre->sendQuote(0, 2, QStringLiteral("CU"), levelQuote(60.5f));
    QVERIFY(changes.wait(1));
    // The chart link's one connection, which the quotes' drop leaves alone.
    QVERIFY(m_centre->charts().waitForConnections(1));
    // Counts the chart link's state changes from here on; it has to stay at 0 to the end of the
    // case.
    KelvoTest_SignalWaiter chartStates(m_f->dm()->chartLink(), &Tovi_LongLinkInterface::signal_NetStateChanged);

    m_centre->quotes().drop(0);
    // Index 1 is the second connection. The link has to send its subscription anew there, because
    // the centre knows nothing of it on a new connection.
    QVERIFY(m_centre->waitForSubscription(1));
    QCOMPARE(m_centre->subscription(1), kTwoMarkets);
    // Nothing but the subscription has come on the new connection so far, so the whole of the
    // received bytes is compared.
    QCOMPARE(m_centre->quotes().received(1), kTwoMarkets);
    // The codes are announced again on the new connection and quotes go on.
    m_centre->sendQuote(1, 2, QStringLiteral("CU"), levelQuote(61.5f));
    QVERIFY(changes.wait(2));
    QCOMPARE(merp(2, QStringLiteral("CU"))->lastPrice(), 61.5);
    // Losing the quote connection is no end of the login: only the login link decides that.
    QVERIFY(m_f->dm()->loggedIn());
    // A request still goes out and is answered on the chart link's first
    // connection: a link dropped with the quotes would have lost it.
    tMerp* ag = merp(1, QStringLiteral("AG"));
    QVERIFY(KelvoAnalyst_HistoryLoader::requestHistory(ag, 0, m_f->dm()->chartLink()));
    QVERIFY(m_centre->waitForHistoryRequests(0, 1));
    m_centre->charts().send(0,
                            {KelvoTest_TcpServer::whole(KelvoTest_MarketCentre::seriesFrames(
                                1, "AG", 0, {Frames::Bar{1.0f, 1.0f, 2.0f, 0.5f, 10, serverSecs(kNoon)}}))});
    // Waits for the state to leave pending, whatever comes next. If the connection were lost it
    // would fall back to none, and the next check would then fail at once instead of after a
    // timeout.
    QVERIFY(QTest::qWaitFor([&] { return ag->dataStates[0] != tMerp::HistoryPending; }, kKelvoTestPatienceMs));
    QCOMPARE(ag->dataStates[0], int(tMerp::HistoryLoaded));
    QCOMPARE(chartStates.count(), 0);
    // Still the first connection: a reconnect in between would have made a second one.
    QCOMPARE(m_centre->charts().connectionCount(), 1);
}

// A notice of 0 means that none is pushed and the link is stopped by the test itself. Each cause
// has its own message in the dialog.
void tst_DataManager::loginEndStartsRelogin_data()
{
    QTest::addColumn<int>("notice");
    QTest::addColumn<QString>("message");
    QTest::newRow("logged in elsewhere") << 103 << QStringLiteral("用户在别处登录");
    QTest::newRow("password changed") << 111 << QStringLiteral("您的密码已被修改,请重新登录");
    QTest::newRow("link stopped") << 0 << QStringLiteral("服务器退出,请重新登录");
}

void tst_DataManager::loginEndStartsRelogin()
{
    QFETCH(int, notice);
    QFETCH(QString, message);
    QVERIFY(start());
    // The waiter is created before the end is caused, since the thread may finish right after.
    KelvoTest_SignalWaiter ends(m_loginLink.get(), &QThread::finished);
    if (notice)
        m_centre->login().push(0, KelvoTest_LoginServer::notice(notice));
    else
        m_loginLink->stop();
    QVERIFY(ends.wait(1));

    // The dialog double returns without a new login, so the program is asked to exit. Once exits
    // is 1 the dialog has come and gone, and the counts below are final.
    QVERIFY(QTest::qWaitFor([&] { return m_f->ui.exits == 1; }, kKelvoTestPatienceMs));
    QCOMPARE(m_f->ui.dialogs.size(), 1);
    // autoLogin is 0: signing in by itself after being logged out would repeat the login that has
    // just ended.
    QCOMPARE(m_f->ui.dialogs[0].autoLogin, 0);
    QCOMPARE(m_f->ui.dialogs[0].message, message);
    QCOMPARE(m_f->ui.dialogs[0].page, KelvoAnalyst_DataManagerUi::SignInPage);
    QCOMPARE(m_f->ui.updateDialogsClosed, 1);
    QVERIFY(!m_f->dm()->loggedIn());
    // The links run on while the dialog is open.
    QVERIFY(m_f->dm()->quoteLink() && m_f->dm()->quoteLink()->isRunning());
    // The ended link is done with.
    QVERIFY(!m_f->dm()->loginLink());
}

void tst_DataManager::loginEndWhileADialogIsOpen()
{
    QVERIFY(start());
    // Tells the manager that a login dialog is up already. A second one must not be opened on top
    // of it, and the program must not exit under it.
    m_f->ui.dialogOpen = true;
    KelvoTest_SignalWaiter ends(m_loginLink.get(), &QThread::finished);
    m_centre->login().push(0, KelvoTest_LoginServer::notice(103));
    QVERIFY(ends.wait(1));
    QVERIFY(QTest::qWaitFor([&] { return !m_f->dm()->loggedIn(); }, kKelvoTestPatienceMs));
    // Gives a wrongly opened dialog time to show up before the checks that there is none.
    QTest::qWait(100);
    QVERIFY(m_f->ui.dialogs.isEmpty());
    QCOMPARE(m_f->ui.updateDialogsClosed, 0);
    QCOMPARE(m_f->ui.exits, 0);
}

void tst_DataManager::reloginThatLogsInKeepsTheProgram()
{
    QVERIFY(start());
    // Owned by this function, not by the class, because the link in m_loginLink is the one that
    // ends.
    std::unique_ptr<KelvoAnalyst_LoginInterface> second;
    // Called while the dialog double is open, the way a user would sign in again: a new login link
    // and new links for quotes and charts.
    m_f->ui.duringDialog = [&] {
        const Result again = m_f->login(*m_centre, &second);
        if (again)
            m_f->dm()->startLinks(*again);
    };
    m_centre->login().push(0, KelvoTest_LoginServer::notice(111));
    QVERIFY(QTest::qWaitFor([&] { return m_f->ui.dialogs.size() == 1; }, kKelvoTestPatienceMs));
    // The end of the first link must not clear the login that the second one has made in the
    // meantime.
    QVERIFY(m_f->dm()->loggedIn());
    QTest::qWait(100);
    QCOMPARE(m_f->ui.exits, 0);
    QCOMPARE(m_f->dm()->loginLink(), second.get());
    // The new login subscribed on a new quote connection.
    QVERIFY(m_centre->waitForSubscription(1));
    // The second link is destroyed when this function returns, before cleanup runs, so the manager
    // has to let go of it here.
    m_f->dm()->setLoginLink(nullptr);
}

void tst_DataManager::endOfAReplacedLoginLinkChangesNothing()
{
    QVERIFY(start());
    // The login dialog drops the link for a new attempt; the new one may
    // well take the old one's address.
    KelvoAnalyst_LoginInterface* first = m_loginLink.get();
    // Deleted before the new one is made, so the allocator can hand out the same address. A single
    // reset(new ...) would build the new link while the old one still lived, and the addresses
    // would differ. Comparing addresses is therefore not enough to tell an old link's end from the
    // current one's.
    m_loginLink.reset();
    m_loginLink.reset(new KelvoAnalyst_LoginInterface);
    // Only reported and not checked, as the allocator is free to choose another address.
    qDebug() << "new login link at the old address:" << (m_loginLink.get() == first);
    m_f->dm()->setLoginLink(m_loginLink.get());
    m_loginLink->setLoginRequest(QStringLiteral("user"), QStringLiteral("secret"));
    m_loginLink->start(QStringLiteral("127.0.0.1"), short(m_centre->login().port()));
    QVERIFY(m_centre->login().waitForRequests(1, 1));

    // Runs the event loop, so that an end still queued from the first link is delivered now, while
    // the second one is in place.
    QTest::qWait(200);
    QVERIFY(m_f->dm()->loggedIn());
    QVERIFY(m_f->ui.dialogs.isEmpty());
    QCOMPARE(m_f->ui.updateDialogsClosed, 0);

    // The current one's end counts.
    m_centre->login().push(1, KelvoTest_LoginServer::notice(103));
    QVERIFY(QTest::qWaitFor([&] { return m_f->ui.exits == 1; }, kKelvoTestPatienceMs));
    QCOMPARE(m_f->ui.dialogs.size(), 1);
}

void tst_DataManager::queuedQuotesOfDroppedLinksAreIgnored()
{
    m_f->config().flags = F_HAS_TRADE0;
    const Result result = start();
    QVERIFY(result);
    // Watches the link's own signal, which is emitted on the link's thread, and not the pool's,
    // which would come only after the GUI thread had handled the quote.
    KelvoTest_SignalWaiter emitted(m_f->dm()->quoteLink(), &KelvoAnalyst_PriceInterface::signal_PriceData);

    // The old link's quotes are queued for the GUI thread, not yet handled,
    // when a relogin replaces the links.
    m_centre->sendQuote(0, 1, QStringLiteral("AG"), levelQuote(3500.5f));
    m_centre->sendQuote(0, 1, QStringLiteral("AG"), levelQuote(3501.5f));
    // After this both quotes have left the link but wait in the GUI thread's queue. Waiting with
    // the event loop would deliver them and leave nothing to test.
    QVERIFY(spinUntil([&] { return emitted.count() == 2; }));
    // Replaces both links while the two quotes are still queued.
    m_f->dm()->startLinks(*result);
    QVERIFY(m_centre->waitForSubscription(1));
    // The event loop runs here, so the queued quotes had their chance to arrive before the price
    // is checked.
    QTest::qWait(100);

    QCOMPARE(merp(1, QStringLiteral("AG"))->lastPrice(), 0.0);
    QVERIFY(priceCommands(m_f->trade).isEmpty());

    // The new link's quotes count.
    m_centre->sendQuote(1, 1, QStringLiteral("AG"), levelQuote(3502.5f));
    QVERIFY(
        QTest::qWaitFor([&] { return merp(1, QStringLiteral("AG"))->lastPrice() == 3502.5; }, kKelvoTestPatienceMs));
    // One command in all: the new quote was forwarded and the two old ones were not, not even
    // late.
    QCOMPARE(priceCommands(m_f->trade).size(), 1);
}

void tst_DataManager::stopLinksWhileConnected()
{
    QVERIFY(start());
    // A stream keeps both the link's thread and the GUI thread busy.
    m_centre->quotes().send(
        0, {KelvoTest_TcpServer::stream(m_centre->quoteFrame(1, QStringLiteral("AG"), levelQuote(1.0f)), 20000)});
    // The first quote of the stream has arrived, so the links are stopped in the middle of the
    // traffic.
    QVERIFY(QTest::qWaitFor([&] { return merp(1, QStringLiteral("AG"))->lastPrice() == 1.0; }, kKelvoTestPatienceMs));
    // The chart link connects on its own thread, late on a busy machine.
    QVERIFY(m_centre->charts().waitForConnections(1));
    // QPointer turns null when its object is deleted, which shows below that stopLinks destroys
    // the links and does not merely end their threads.
    QPointer<KelvoAnalyst_PriceInterface> quoteLink = m_f->dm()->quoteLink();
    QPointer<KelvoAnalyst_GraphInterface> chartLink = m_f->dm()->chartLink();
    KelvoTest_SignalWaiter quoteEnd(quoteLink.data(), &QThread::finished);
    KelvoTest_SignalWaiter chartEnd(chartLink.data(), &QThread::finished);

    m_f->dm()->stopLinks();
    // Checked without waiting: on return the threads have ended and the objects are gone, so no
    // link can deliver into a pool that is about to be torn down.
    QVERIFY(!quoteLink && !chartLink);
    QCOMPARE(quoteEnd.count(), 1);
    QCOMPARE(chartEnd.count(), 1);
    QVERIFY(!m_f->dm()->quoteLink() && !m_f->dm()->chartLink());
    // The centre must see both sockets closed, not just the local objects deleted.
    QVERIFY(m_centre->quotes().waitForClosed(0));
    QVERIFY(m_centre->charts().waitForClosed(0));
    // A second call finds nothing to drop.
    m_f->dm()->stopLinks();
}

void tst_DataManager::loginAndRegisterDialogs()
{
    // Registering uses the same dialog call as signing in, with its own page, no automatic login
    // and no message.
    m_f->dm()->execRegisterDialog();
    m_f->dm()->execLoginDialog(1, QStringLiteral("x"));
    QCOMPARE(m_f->ui.dialogs.size(), 2);
    QCOMPARE(m_f->ui.dialogs[0].autoLogin, 0);
    QCOMPARE(m_f->ui.dialogs[0].message, QString());
    QCOMPARE(m_f->ui.dialogs[0].page, KelvoAnalyst_DataManagerUi::RegisterPage);
    QCOMPARE(m_f->ui.dialogs[1].autoLogin, 1);
    QCOMPARE(m_f->ui.dialogs[1].message, QStringLiteral("x"));
    QCOMPARE(m_f->ui.dialogs[1].page, KelvoAnalyst_DataManagerUi::SignInPage);
    // Without windows, nothing is run.
    m_f->dm()->setUi(nullptr);
    m_f->dm()->execRegisterDialog();
    // Put back so that the fixture ends with its windows attached; the count below shows that the
    // call in between ran nothing.
    m_f->dm()->setUi(&m_f->ui);
    QCOMPARE(m_f->ui.dialogs.size(), 2);
}

// A main of its own instead of a Qt Test macro, because the fixture's script host needs the script
// folder prepared before the cases run.
int main(int argc, char* argv[])
{
    tst_DataManager test;
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_DataManager.moc"
