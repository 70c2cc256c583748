#include "KelvoAnalyst_DataPool.h"

#include "DirBase.h"
#include "GbkCodec.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"
#include "LuaCall.h"
#include "LuaObjectRegistry.h"
#include "LuaStack.h"
#include "tLoginMarket.h"
#include "tLoginMerp.h"
#include "tMerpIterator.h"

#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cmath>

namespace {

const char kDataPoolGlobal[] = "datapool";
const char kMerpsField[] = "merps";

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
    lua_insert(L, 1);
    lua_settable(L, 1);
    return 0;
}

// Calls `function` with the `nargs` values on top, which it consumes; an
// error goes to the standard error stream.
void callProtected(lua_State* L, lua_CFunction function, int nargs)
{
    lua_pushcfunction(L, function);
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

void pushGbk(lua_State* L, const QString& text)
{
    const QByteArray bytes = GbkCodec::fromUnicode(text);
    lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
}

double intWord(const tMerpQuote& quote, int word)
{
    return double(qint32(quote.words[word]));
}

double floatWord(const tMerpQuote& quote, int word)
{
    return double(quote.floatWord(word));
}

// Signed value of the low five bits.
qint32 lowFiveBitsSigned(int value)
{
    return ((value & 0x1f) ^ 0x10) - 0x10;
}

QString selfSelectPath()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    const QString folder = DirBase::path();
    if (!config || folder.isEmpty())
        return QString();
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
    ++m_generation;
    m_marketByMerpHandle.clear();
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
    if (!LuaCall::callLuaPath(L, "DataPoolMeta.new", 0, 1))
        lua_pushnil(L);
    callProtected(L, setDataPoolGlobal, 1);
    lua_settop(L, top);
}

int KelvoAnalyst_DataPool::addMarket(const tLoginMarket& entry)
{
    bool ok = false;
    int number = entry.id.toInt(&ok, 10);
    if (!ok)
        number = 0;

    QSharedPointer<tMarket> market(new tMarket);
    market->name = entry.name;
    const int handle = market->handle;
    m_markets.insert(handle, market);
    m_marketHandles.insert(number, handle);
    market->id = qint16(number);
    market->type = quint32(entry.type) & 0x7;
    market->tradable = entry.tradeMarket ? 1 : 0;
    market->expireTime = entry.expireTime;
    market->index = entry.index;
    market->unit = quint32(entry.unit) & 0x3ffffff;
    market->unitMultiplies = quint32(entry.unitOperator) & 0x1;

    lua_State* L = interpreter();
    if (L && handle != 0) {
        const int top = lua_gettop(L);
        if (pushRegisteredTable(L, handle, "market.meta")) {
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

    lua_State* L = interpreter();
    if (L && handle != 0) {
        const int top = lua_gettop(L);
        if (pushRegisteredTable(L, handle, "merp.meta")) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, marketHandle);
            if (lua_istable(L, -1)) {
                lua_pushstring(L, kMerpsField);
                lua_rawget(L, -2);
                if (lua_istable(L, -1)) {
                    lua_pushvalue(L, top + 1);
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
    return market.merps.value(merpHandleIt.value()).data();
}

tMerp* KelvoAnalyst_DataPool::merpById(int merpIndex) const
{
    return m_merpsByIndex.value(merpIndex).data();
}

tMarket* KelvoAnalyst_DataPool::marketOf(const tMerp* merp) const
{
    if (!merp)
        return nullptr;
    const auto handleIt = m_marketHandles.constFind(merp->marketId);
    if (handleIt == m_marketHandles.constEnd())
        return nullptr;
    return m_markets.value(handleIt.value()).data();
}

tMerp* KelvoAnalyst_DataPool::liveMerp(int handle, tMarket** market) const
{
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
            for (int& state : merp->dataStates) {
                if (state == 1)
                    state = 0;
            }
        }
    }
}

QVariantList KelvoAnalyst_DataPool::tradeInfo(const tMerp* merp) const
{
    QVariantList info;
    const tMarket* market = marketOf(merp);
    if (!market)
        return info;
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
    if (!path.isEmpty())
        SelfSelectFile::write(path, m_selfSelect);
}

bool KelvoAnalyst_DataPool::pushDetail(lua_State* L, const tMerp* merp) const
{
    if (!merp || !merp->quote)
        return false;
    const tMerpQuote& quote = *merp->quote;
    // The six (price, volume) pairs in the order the quote table shows them.
    static const int kPairWords[] = {9, 8, 15, 14, 11, 10, 17, 16, 13, 12, 19, 18};

    lua_createtable(L, 22, 0);
    pushGbk(L, merp->code);
    lua_rawseti(L, -2, 1);
    pushGbk(L, merp->name);
    lua_rawseti(L, -2, 2);
    for (int word = 0; word <= 5; ++word) {
        lua_pushnumber(L, floatWord(quote, word));
        lua_rawseti(L, -2, 3 + word);
    }
    lua_pushnumber(L, intWord(quote, 6));
    lua_rawseti(L, -2, 9);
    lua_pushnumber(L, floatWord(quote, 7));
    lua_rawseti(L, -2, 10);
    int index = 11;
    for (int word : kPairWords) {
        // Odd words hold prices, even words volumes.
        lua_pushnumber(L, word % 2 ? floatWord(quote, word) : intWord(quote, word));
        lua_rawseti(L, -2, index++);
    }
    return true;
}

bool KelvoAnalyst_DataPool::pushDetailByHandle(lua_State* L, int handle) const
{
    return pushDetail(L, merpFromHandle(handle));
}

bool KelvoAnalyst_DataPool::pushApv(lua_State* L, int handle) const
{
    const tMerp* merp = merpFromHandle(handle);
    if (!merp || !merp->quote)
        return false;
    lua_pushnumber(L, floatWord(*merp->quote, 7));
    lua_pushnumber(L, intWord(*merp->quote, 6));
    return true;
}

bool KelvoAnalyst_DataPool::pushMerpInfo(lua_State* L, const tMarket* market, const tMerp* merp) const
{
    if (!market || !merp)
        return false;
    LuaStack::pushStringTriple(L, market->name, merp->name, merp->code);
    return true;
}

bool KelvoAnalyst_DataPool::pushInfoByHandle(lua_State* L, int handle) const
{
    tMarket* market = nullptr;
    const tMerp* merp = liveMerp(handle, &market);
    if (!merp)
        return false;
    return pushMerpInfo(L, market, merp);
}

bool KelvoAnalyst_DataPool::pushIteratorMerpInfo(lua_State* L, const tMerpIterator& iterator) const
{
    const tMarket* market
        = iterator.generation == m_generation ? m_markets.value(iterator.marketHandle).data() : nullptr;
    const tMerp* merp = market ? market->merps.value(iterator.merpHandle).data() : nullptr;
    if (!merp)
        return false;
    return pushMerpInfo(L, market, merp);
}

bool KelvoAnalyst_DataPool::isIteratorValid(tMerpIterator* iterator) const
{
    bool valid = false;
    const tMarket* market = iterator->series && iterator->generation == m_generation
        ? m_markets.value(iterator->marketHandle).data()
        : nullptr;
    const tMerp* merp = market ? market->merps.value(iterator->merpHandle).data() : nullptr;
    if (merp) {
        const auto history = merp->histories.constFind(iterator->period);
        valid = history != merp->histories.constEnd() && &history.value() == iterator->series && iterator->position >= 0
            && iterator->position < history->size();
    }
    if (!valid)
        iterator->series = nullptr;
    return valid;
}

int KelvoAnalyst_DataPool::historyToLua(const tTickSeries& series, lua_State* L, int count)
{
    const QVector<QSharedPointer<tFBFJItem>>& points = series.items;
    if (points.isEmpty())
        return 0;
    const int size = points.size();
    const int first = size - qBound(0, count, size);
    lua_createtable(L, size - first, 0);
    for (int i = first; i < size; ++i) {
        const tFBFJItem& point = *points.at(i);
        double step = 0;
        if (i > 0) {
            step = point.volume - points.at(i - 1)->volume;
            if (step < 0)
                step = point.volume;
        }
        lua_createtable(L, 4, 0);
        lua_pushnumber(L, double(point.time.toMSecsSinceEpoch()));
        lua_rawseti(L, -2, 1);
        lua_pushnumber(L, point.price);
        lua_rawseti(L, -2, 2);
        lua_pushnumber(L, std::trunc(step));
        lua_rawseti(L, -2, 3);
        lua_pushnumber(L, point.change);
        lua_rawseti(L, -2, 4);
        lua_rawseti(L, -2, i - first + 1);
    }
    return 1;
}
