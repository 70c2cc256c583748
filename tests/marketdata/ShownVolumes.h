#pragma once

#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoTest_Lua.h"
#include "tMerp.h"

#include <QStringList>

// "MM-dd stored shown" per bar of the history of a period of the first
// commodity of the fixture's market 7: the volume the bar keeps and the one
// a script reads of it.
inline QStringList storedAndShownVolumes(const tMerp* merp, int period)
{
    const QByteArray shown = KelvoTest_Lua::valueText(
        KelvoAnalystLua_ScriptHost::instance()->interpreter(),
        QStringLiteral("(function() local it = datapool[7].merps[1]:__iterator(%1) it:__setpos(1) local s = {} "
                       "repeat s[#s + 1] = it:__data()[5] until not it:__next() return table.concat(s, ' ') end)()")
            .arg(period));
    const QList<QByteArray> volumes = shown.split(' ');
    QStringList lines;
    const auto bars = merp->histories.value(period);
    for (int i = 0; i < bars.size(); ++i)
        lines << QStringLiteral("%1 %2 %3")
                     .arg(bars.at(i)->time.toString(QStringLiteral("MM-dd")))
                     .arg(bars.at(i)->volume, 0, 'f', 0)
                     .arg(QString::fromLatin1(volumes.value(i)));
    return lines;
}
