/*
 * Keeps the markets and commodities of a login in C++ maps and, while an interpreter exists,
 * mirrors them into Lua tables. rebuildLuaDataPool empties the model, then addMarket and addMerp
 * fill it, each market before its commodities because addMerp needs the market's handle. Shared
 * pointers own the objects, while the tables by handle, number and code bytes are lookups that
 * have to change together with them. Quotes find their commodity by market number and code and go
 * through applyQuote, chart series through applyGraphData. The self-select set lives here too and
 * is written out when it changes.
 */
#include "KelvoAnalyst_DataPool.h"

#include "DirBase.h"
#include "GbkCodec.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_HistoryLoader.h"
#include "KelvoAnalyst_QuoteApplier.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"
#include "LuaCall.h"
#include "LuaMarketFunctions.h"
#include "LuaMerpFunctions.h"
#include "LuaObjectRegistry.h"
#include "tLoginMarket.h"
#include "tLoginMerp.h"

#include <QFile>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace {

const char kDataPoolGlobal[] = "datapool";
const char kMerpsField[] = "merps";

// Null when there is no script host; callers then skip the Lua side and keep the C++ model alone.
lua_State* interpreter()
{
    const KelvoAnalystLua_ScriptHost* host = KelvoAnalystLua_ScriptHost::instance();
    return host ? host->interpreter() : nullptr;
}

// The writes into the script's "datapool" run in protected mode: the
// script's own object (or the globals) may carry a raising __newindex.
int setDataPoolGlobal(lua_State* L)
{
    lua_setglobal(L, kDataPoolGlobal);
    return 0;
}

// Arguments: key, value. Nothing happens unless "datapool" is a table.
int setDataPoolEntry(lua_State* L)
{
    lua_getglobal(L, kDataPoolGlobal);
    if (!lua_istable(L, -1))
        return 0;
    // The stack is key, value, datapool here. Moving the table to the bottom leaves key and value
    // on top, as lua_settable expects.
    lua_insert(L, 1);
    lua_settable(L, 1);
    return 0;
}

// Calls `function` with the `nargs` values on top, which it consumes; an
// error goes to the standard error stream.
void callProtected(lua_State* L, lua_CFunction function, int nargs)
{
    lua_pushcfunction(L, function);
    // The function has to lie below its arguments: with nargs 2, key, value, function becomes
    // function, key, value.
    lua_insert(L, -(nargs + 1));
    if (lua_pcall(L, nargs, 0, 0) != LUA_OK)
        LuaCall::reportError(L);
}

// Pushes the registered table of a handle and gives it the metatable; false,
// with nothing pushed, when the registry holds no table there.
bool pushRegisteredTable(lua_State* L, int handle, const char* metatable)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, handle);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    luaL_setmetatable(L, metatable);
    return true;
}

// Signed value of the low five bits.
qint32 lowFiveBitsSigned(int value)
{
    // Sign extension of a five-bit number, giving -16 to 15. For 31: 31 ^ 16 is 15, minus 16 is
    // -1; for 5: 5 ^ 16 is 21, minus 16 is 5.
    return ((value & 0x1f) ^ 0x10) - 0x10;
}

// Orders code-table entries by market number, then code bytes.
int compareCode(int market, const char* code, int size, int otherMarket, const char* other, int otherSize)
{
    if (market != otherMarket)
        return market < otherMarket ? -1 : 1;
    // Compares the shared length first and lets the shorter code win a tie, so within one market
    // "AB" sorts before "ABC". m_codeTable is kept in this order, and both binary searches depend
    // on it.
    const int common = std::min(size, otherSize);
    const int bytes = common == 0 ? 0 : std::memcmp(code, other, size_t(common));
    if (bytes != 0)
        return bytes;
    return size == otherSize ? 0 : (size < otherSize ? -1 : 1);
}

QString selfSelectPath()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    const QString folder = DirBase::path();
    if (!config || folder.isEmpty())
        return QString();
    // One file per user: id 42 gives a name ending in "selfselect.data42". No separator is added,
    // so the folder text has to end with one. An empty result tells the callers to skip the file.
    return folder + QLatin1String("selfselect.data") + QString::number(config->userId);
}

} // namespace

KelvoAnalyst_DataPool::KelvoAnalyst_DataPool(QObject* parent)
    : QObject(parent)
    , m_loginClock(new KelvoAnalyst_ServerTimeSyncLogin(this))
    , m_priceClock(new KelvoAnalyst_ServerTimeSyncPrice(this))
{
    connect(refreshTimer(), &QTimer::timeout, this, &KelvoAnalyst_DataPool::signal_GraphDataChanged);
}

KelvoAnalyst_DataPool::~KelvoAnalyst_DataPool()
{
    // The timer is a function-local static and outlives the pool, so it has to be stopped here.
    refreshTimer()->stop();
    clearModel();
}

QTimer* KelvoAnalyst_DataPool::refreshTimer()
{
    static QTimer timer;
    return &timer;
}

void KelvoAnalyst_DataPool::clearModel()
{
    // The generation goes up with every clearing, which lets a holder of an earlier value notice
    // that the model has been replaced.
    ++m_generation;
    // Lookups holding plain pointers are emptied before m_markets releases the objects they point
    // to. The self-select set goes as well, so loadSelfSelect has to run again after a rebuild.
    m_marketByMerpHandle.clear();
    m_codeTable.clear();
    m_merpsByIndex.clear();
    m_selfSelect.clear();
    m_marketHandles.clear();
    m_markets.clear();
}

void KelvoAnalyst_DataPool::rebuildLuaDataPool()
{
    clearModel();
    lua_State* L = interpreter();
    if (!L)
        return;
    const int top = lua_gettop(L);
    // If the constructor call fails, nil is stored as the global instead. setDataPoolEntry then
    // finds no table and adds nothing, while the C++ model still fills normally.
    if (!LuaCall::callLuaPath(L, "DataPoolMeta.new", 0, 1))
        lua_pushnil(L);
    callProtected(L, setDataPoolGlobal, 1);
    lua_settop(L, top);
}

int KelvoAnalyst_DataPool::addMarket(const tLoginMarket& entry)
{
    bool ok = false;
    // An id that is not a decimal number counts as market 0. When a number comes twice,
    // m_marketHandles points to the later market; the earlier one stays in m_markets under its own
    // handle but is no longer found by number.
    int number = entry.id.toInt(&ok, 10);
    if (!ok)
        number = 0;

    QSharedPointer<tMarket> market(new tMarket);
    market->name = entry.name;
    const int handle = market->handle;
    m_markets.insert(handle, market);
    m_marketHandles.insert(number, handle);
    // The number names the new market from now on, with none of its codes.
    m_codeTable.erase(std::remove_if(m_codeTable.begin(), m_codeTable.end(),
                                     [number](const CodeEntry& entry) { return entry.market == number; }),
                      m_codeTable.end());
    market->id = qint16(number);
    // The masks keep just the low bits: three for the type (9 is stored as 1), 26 for the unit and
    // one for the multiply flag.
    market->type = quint32(entry.type) & 0x7;
    market->tradable = entry.tradeMarket ? 1 : 0;
    market->expireTime = entry.expireTime;
    market->index = entry.index;
    market->unit = quint32(entry.unit) & 0x3ffffff;
    market->unitMultiplies = quint32(entry.unitOperator) & 0x1;

    lua_State* L = interpreter();
    if (L && handle != 0) {
        const int top = lua_gettop(L);
        if (pushRegisteredTable(L, handle, LuaMarketFunctions::kMetatable)) {
            // The commodity list is created with raw access, past any metamethod of the metatable
            // just set. It must exist before addMerp runs, which appends to it and skips the
            // append when it is missing.
            lua_pushstring(L, kMerpsField);
            lua_newtable(L);
            lua_rawset(L, -3);
            lua_pushinteger(L, number);
            lua_pushvalue(L, -2);
            callProtected(L, setDataPoolEntry, 2);
        }
        lua_settop(L, top);
    }
    return handle;
}

// Returns the new commodity's handle, or -1 when the market handle is unknown, in which case
// nothing is changed. A repeated code in the same market makes the code lookups point to the newer
// commodity.
int KelvoAnalyst_DataPool::addMerp(int marketHandle, const tLoginMerp& entry)
{
    const auto marketIt = m_markets.constFind(marketHandle);
    if (marketIt == m_markets.constEnd())
        return -1;
    tMarket* market = marketIt->data();

    QSharedPointer<tMerp> merp(new tMerp(this));
    const int handle = merp->handle;
    m_merpsByIndex.insert(entry.index, merp);
    market->merps.insert(handle, merp);
    market->merpHandles.insert(entry.code, handle);
    m_marketByMerpHandle.insert(handle, market);
    merp->code = entry.code;
    merp->name = entry.name;
    merp->diff = entry.diff;
    merp->merpIndex = entry.index;
    merp->unit = quint32(entry.unit) & 0x3ffffff;
    merp->unitMultiplies = quint32(entry.unitOperator) & 0x1;
    merp->precision = lowFiveBitsSigned(entry.precision);
    merp->marketId = market->id;
    // Has to come after merp->code is set, because the table entry is built from that text.
    indexCode(market, merp.data());

    lua_State* L = interpreter();
    if (L && handle != 0) {
        const int top = lua_gettop(L);
        if (pushRegisteredTable(L, handle, LuaMerpFunctions::kMetatable)) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, marketHandle);
            if (lua_istable(L, -1)) {
                lua_pushstring(L, kMerpsField);
                lua_rawget(L, -2);
                if (lua_istable(L, -1)) {
                    lua_pushvalue(L, top + 1);
                    // The commodity is already in market->merps, so the size is its 1-based Lua
                    // position: the first goes to index 1, the second to 2. top + 1 is the
                    // commodity's own table, pushed first.
                    lua_rawseti(L, -2, market->merps.size());
                }
            }
        }
        lua_settop(L, top);
    }
    return handle;
}

tMerp* KelvoAnalyst_DataPool::firstMerp() const
{
    if (m_markets.isEmpty())
        return nullptr;
    // Looks just at the market with the lowest handle; if that one is empty the result is null,
    // even when later markets have commodities.
    const tMarket& market = *m_markets.first();
    return market.merps.isEmpty() ? nullptr : market.merps.first().data();
}

tMerp* KelvoAnalyst_DataPool::findMerp(int marketNumber, const QString& code) const
{
    const auto handleIt = m_marketHandles.constFind(marketNumber);
    if (handleIt == m_marketHandles.constEnd())
        return nullptr;
    const auto marketIt = m_markets.constFind(handleIt.value());
    if (marketIt == m_markets.constEnd())
        return nullptr;
    const tMarket& market = **marketIt;
    const auto merpHandleIt = market.merpHandles.constFind(code);
    if (merpHandleIt == market.merpHandles.constEnd())
        return nullptr;
    // Found in place: a shared copy per quote costs two atomic operations.
    const auto merpIt = market.merps.constFind(merpHandleIt.value());
    return merpIt == market.merps.constEnd() ? nullptr : merpIt->data();
}

tMerp* KelvoAnalyst_DataPool::findMerpByBytes(int marketNumber, const char* code, int size) const
{
    // Binary search on the raw packet bytes, which avoids decoding a QString per quote.
    // lower_bound gives the first entry not below the key, so equality is still tested afterwards.
    const auto it = std::lower_bound(m_codeTable.begin(), m_codeTable.end(), 0, [&](const CodeEntry& entry, int) {
        return compareCode(entry.market, entry.code.constData(), entry.code.size(), marketNumber, code, size) < 0;
    });
    if (it != m_codeTable.end()
        && compareCode(marketNumber, code, size, it->market, it->code.constData(), it->code.size()) == 0)
        return it->merp;
    // Bytes GBK cannot read are matched as the text they read as.
    if (std::any_of(code, code + size, [](char c) { return uchar(c) >= 0x80; }))
        return findMerp(marketNumber, GbkCodec::toUnicode(code, size));
    return nullptr;
}

void KelvoAnalyst_DataPool::indexCode(const tMarket* market, tMerp* merp)
{
    // Only the market the number names now is found by it.
    int number = -1;
    // Searches the number by handle instead of using market->id, because a later market may have
    // taken the number over. In that case number stays -1 and the code is not indexed.
    for (auto it = m_marketHandles.cbegin(); it != m_marketHandles.cend(); ++it) {
        if (it.value() == market->handle)
            number = it.key();
    }
    const QByteArray bytes = GbkCodec::fromUnicode(merp->code);
    // A code that does not survive the trip to GBK and back is left out, since its bytes would
    // stand for a different text. It can still be found through findMerp.
    if (number < 0 || GbkCodec::toUnicode(bytes) != merp->code)
        return;
    const auto it = std::lower_bound(m_codeTable.begin(), m_codeTable.end(), 0, [&](const CodeEntry& entry, int) {
        return compareCode(entry.market, entry.code.constData(), entry.code.size(), number, bytes.constData(),
                           bytes.size())
            < 0;
    });
    if (it != m_codeTable.end()
        && compareCode(number, bytes.constData(), bytes.size(), it->market, it->code.constData(), it->code.size()) == 0)
        it->merp = merp;
    else
        m_codeTable.insert(it, CodeEntry{number, bytes, merp});
}

tMerp* KelvoAnalyst_DataPool::merpById(int merpIndex) const
{
    const auto it = m_merpsByIndex.constFind(merpIndex);
    return it == m_merpsByIndex.constEnd() ? nullptr : it->data();
}

tMarket* KelvoAnalyst_DataPool::marketOf(const tMerp* merp) const
{
    if (!merp)
        return nullptr;
    // Goes by market number, so it yields the market that holds the number now; marketOfHandle
    // goes by the owner recorded for the commodity's handle.
    const auto handleIt = m_marketHandles.constFind(merp->marketId);
    if (handleIt == m_marketHandles.constEnd())
        return nullptr;
    const auto marketIt = m_markets.constFind(handleIt.value());
    return marketIt == m_markets.constEnd() ? nullptr : marketIt->data();
}

tMerp* KelvoAnalyst_DataPool::liveMerp(int handle, tMarket** market) const
{
    // A handle is accepted when the object registered for it is the very one the owning market
    // holds under it. A handle that is stale, or now belongs to something else, gives null.
    // *market is written on success alone, so marketOfHandle starts from null.
    const void* object = luaObjectOfHandle(handle);
    if (!object)
        return nullptr;
    tMarket* owner = m_marketByMerpHandle.value(handle);
    if (!owner)
        return nullptr;
    const auto it = owner->merps.constFind(handle);
    if (it == owner->merps.constEnd() || it->data() != object)
        return nullptr;
    if (market)
        *market = owner;
    return it->data();
}

tMarket* KelvoAnalyst_DataPool::marketOfHandle(int handle) const
{
    tMarket* market = nullptr;
    liveMerp(handle, &market);
    return market;
}

tMerp* KelvoAnalyst_DataPool::merpFromHandle(int handle) const
{
    return liveMerp(handle, nullptr);
}

QString KelvoAnalyst_DataPool::nameOfHandle(int handle) const
{
    const void* object = luaObjectOfHandle(handle);
    if (!object)
        return QString();
    // The handle may belong to a market or a commodity; markets are tried first, and a handle of
    // neither kind gives an empty string.
    const auto marketIt = m_markets.constFind(handle);
    if (marketIt != m_markets.constEnd() && marketIt->data() == object)
        return (*marketIt)->name;
    const tMerp* merp = liveMerp(handle, nullptr);
    return merp ? merp->name : QString();
}

void KelvoAnalyst_DataPool::forEachMerp(MerpVisitor visitor, void* context) const
{
    // Copies: a visitor that changes the pool does not pull the maps away
    // from under the walk.
    const QMap<int, QSharedPointer<tMarket>> markets = m_markets;
    // One flag serves the whole walk: a visitor that clears it ends the remaining markets too, not
    // just the current one. The copied maps share ownership, so a commodity removed during the
    // walk stays valid until the walk ends.
    bool goOn = true;
    for (const QSharedPointer<tMarket>& market : markets) {
        const QMap<int, QSharedPointer<tMerp>> merps = market->merps;
        for (const QSharedPointer<tMerp>& merp : merps) {
            visitor(merp.data(), context, &goOn);
            if (!goOn)
                return;
        }
    }
}

void KelvoAnalyst_DataPool::resetPendingRequests()
{
    for (const QSharedPointer<tMarket>& market : qAsConst(m_markets)) {
        for (const QSharedPointer<tMerp>& merp : qAsConst(market->merps)) {
            // By reference, so the change reaches the live commodity. Just HistoryPending goes
            // back to HistoryNone; other states are kept.
            for (int& state : merp->dataStates) {
                if (state == tMerp::HistoryPending)
                    state = tMerp::HistoryNone;
            }
        }
    }
}

void KelvoAnalyst_DataPool::applyQuote(tMerp* merp, const quint32* words)
{
    if (!merp)
        return;
    // The signal is sent when the applier returns true, and carries the number that merpById
    // takes. The length of words is not known here, so the caller must pass a complete record.
    if (KelvoAnalyst_QuoteApplier::applyQuoteRecord(merp, words))
        emit signal_PriceDataChanged(merp->merpIndex);
}

void KelvoAnalyst_DataPool::applyGraphData(tMerp* merp, int period, const QVector<QSharedPointer<tBar>>& bars)
{
    // New bars are merged against the login clock's time. The signal is the same one the refresh
    // timer sends and names no commodity.
    if (KelvoAnalyst_HistoryLoader::mergeHistory(merp, period, bars, m_loginClock->currentTime()))
        emit signal_GraphDataChanged();
}

void KelvoAnalyst_DataPool::slot_ChartNetStateChanged(int state)
{
    if (state == 0)
        resetPendingRequests();
}

QVariantList KelvoAnalyst_DataPool::tradeInfo(const tMerp* merp) const
{
    QVariantList info;
    const tMarket* market = marketOf(merp);
    if (!market)
        return info;
    // Layout: market number, code, then one {code, name} pair for each commodity of the market in
    // handle order, including merp itself. A market with three commodities gives five entries.
    info << merp->marketId << merp->code;
    for (const QSharedPointer<tMerp>& other : market->merps)
        info << QVariant(QStringList{other->code, other->name});
    return info;
}

void KelvoAnalyst_DataPool::loadSelfSelect()
{
    QFile file(selfSelectPath());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    m_selfSelect = SelfSelectFile::read(&file);
}

bool KelvoAnalyst_DataPool::isSelfSelect(int marketNumber, const QString& code) const
{
    return m_selfSelect.contains(SelfSelectEntry(marketNumber, code));
}

void KelvoAnalyst_DataPool::setSelfSelect(int marketNumber, const QString& code, bool add)
{
    const SelfSelectEntry entry(marketNumber, code);
    if (add)
        m_selfSelect.insert(entry);
    else
        m_selfSelect.remove(entry);
    const QString path = selfSelectPath();
    // The whole set is written, not just the changed entry, so loadSelfSelect should have filled
    // it before the first change. Without a path the change lasts in memory only.
    if (!path.isEmpty())
        SelfSelectFile::write(path, m_selfSelect);
}
