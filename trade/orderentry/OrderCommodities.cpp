/*
 * Fills and positions the commodity combo and lists a commodity's varieties, all read from the
 * global merpMap and merpDInfoMap.
 */
#include "OrderCommodities.h"

#include "TradeData.h"

#include <QComboBox>

void fillCommodityBox(QComboBox* box, const QString& code, const QString& name)
{
    box->clear();
    for (const CMerpDTO& merp : qAsConst(merpMap))
        box->addItem(merp.mpname, merp.mpcode);
    int index = box->findData(code);
    if (index < 0)
        index = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(qMax(0, index));
}

void showCommodity(QComboBox* box, const QString& code)
{
    const int index = box->findData(code);
    if (index >= 0)
        box->setCurrentIndex(index);
}

QMap<int, int> varietiesOf(const QString& code, QStringList* names)
{
    QMap<int, int> ids;
    names->clear();
    for (const MerpDInfo& detail : qAsConst(merpDInfoMap)) {
        if (detail.SMMcode != code)
            continue;
        // The size before the append is the index the name is about to get: the second match is
        // stored under 1. Skipped details leave no gaps.
        ids.insert(names->size(), detail.SMid);
        names->append(detail.SMName);
    }
    return ids;
}
