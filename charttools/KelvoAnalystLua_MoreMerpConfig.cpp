/*
 * Keeps a list of market and code pairs in a small binary file and moves it between the chart page
 * and Lua. saveFromWindow collects the charts' commodities, sorted by position, and writes them
 * out. pushMerps reads them back if needed and looks each one up in the data pool to build a Lua
 * array.
 */
#include "KelvoAnalystLua_MoreMerpConfig.h"

#include "DirBase.h"
#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_DataPool.h"
#include "WholeFile.h"
#include "tMerp.h"

#include <QDataStream>
#include <QFile>
#include <QMap>
#include <QPair>

namespace {

// Smallest size of an entry on file: the market number and a null code.
constexpr qint64 kMinEntryBytes = 8;

} // namespace

// Layout: a 32-bit count, then for each entry a 32-bit market number and a QString. decode must
// read with the same stream version and order.
QByteArray KelvoAnalystLua_MoreMerpConfig::encode(const QVector<Entry>& list)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << qint32(list.size());
    for (const Entry& entry : list)
        out << qint32(entry.first) << entry.second;
    return bytes;
}

QVector<KelvoAnalystLua_MoreMerpConfig::Entry> KelvoAnalystLua_MoreMerpConfig::decode(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    // The count itself takes 4 bytes, so a 20-byte file can hold at most (20 - 4) / 8 = 2 entries.
    qint32 count = 0;
    in >> count;
    // The count comes from the file: nothing is sized from it before it is
    // known to fit in what is left.
    if (in.status() != QDataStream::Ok || count < 0 || count > (bytes.size() - 4) / kMinEntryBytes)
        return {};
    QVector<Entry> list;
    for (qint32 i = 0; i < count; ++i) {
        qint32 market = 0;
        QString code;
        in >> market >> code;
        // One cut entry discards those already read, so a caller gets the whole list or nothing.
        if (in.status() != QDataStream::Ok)
            return {};
        list.append(Entry(market, code));
    }
    return list;
}

void KelvoAnalystLua_MoreMerpConfig::load()
{
    const QString path = filePath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    m_list = decode(file.readAll());
}

void KelvoAnalystLua_MoreMerpConfig::save() const
{
    WholeFile::write(filePath(), encode(m_list));
}

void KelvoAnalystLua_MoreMerpConfig::pushMerps()
{
    if (m_list.isEmpty())
        load();
    const KelvoAnalystLua_ScriptHost* host = KelvoAnalystLua_ScriptHost::instance();
    if (!host)
        return;
    lua_State* L = host->interpreter();
    // Pushed before the pool is looked for: without a pool the caller finds an empty table on the
    // stack, without a host nothing at all.
    lua_newtable(L);
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    if (!pool)
        return;
    lua_Integer key = 1;
    for (const Entry& entry : qAsConst(m_list)) {
        const tMerp* merp = pool->findMerp(entry.first, entry.second);
        if (!merp)
            continue;
        // Pushes the commodity's Lua object from the registry; rawseti then pops it into the
        // table, which lies at -2 beneath it. The key moves on only here, so unknown commodities
        // leave no holes.
        lua_rawgeti(L, LUA_REGISTRYINDEX, merp->handle);
        lua_rawseti(L, -2, int(key++));
    }
}

void KelvoAnalystLua_MoreMerpConfig::saveFromWindow()
{
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    KelvoAnalystLua_GraphWindow* page = KelvoAnalystLua_GraphWindow::instance();
    if (!pool || !page)
        return;
    // In reading order: by row, then from left to right.
    QMap<QPair<int, int>, const tMerp*> charts;
    for (const KelvoAnalystLua_GraphWidget* chart : page->findChildren<KelvoAnalystLua_GraphWidget*>()) {
        const tMerp* merp = pool->merpById(chart->merpIndex());
        if (!merp)
            continue;
        const QPoint at = chart->pos();
        // The map sorts by y first and then x, which gives the reading order. Two charts at the
        // same position would share a key, and the later one would replace the earlier.
        charts.insert(qMakePair(at.y(), at.x()), merp);
    }
    // With six entries and four charts, the first four are overwritten and the last two stay.
    if (m_list.size() < charts.size())
        m_list.resize(charts.size());
    int i = 0;
    for (const tMerp* merp : qAsConst(charts))
        m_list[i++] = Entry(merp->marketId, merp->code);
    save();
}

QString KelvoAnalystLua_MoreMerpConfig::filePath()
{
    return DirBase::path().isEmpty() ? QString() : DirBase::filePath(QStringLiteral("moremerp.data"));
}
