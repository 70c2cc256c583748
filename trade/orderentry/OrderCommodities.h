#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class QComboBox;

// The commodity, variety and price boxes the order dialogs share.

// Fills box with the merchandise of merpMap in code order, each entry
// carrying its code, and makes code's entry current (else the entry named
// name, else the first).
void fillCommodityBox(QComboBox* box, const QString& code, const QString& name);
// Makes code's entry current when it is listed.
void showCommodity(QComboBox* box, const QString& code);
// code's varieties, its merchandise details in SMid order: entry index ->
// SMid, and their names in names. The dialogs keep the ids before they fill
// their variety box, whose index changes read them.
QMap<int, int> varietiesOf(const QString& code, QStringList* names);
