#pragma once

#include "ColumnInfo.h"

#include <QHash>
#include <QMap>
#include <QString>

class QTableWidget;

// The columns a trade window reads from its column table in trade0 of the
// build configuration ("holdtable", "valueInsuretable", "ordertable"): each
// child element "name" is one column, in document order. Read once, while
// the window is built inside the session's load of the configuration.
class KelvoTrade_ColumnTable
{
public:
    // Reads the table named tag; without configuration, section or table
    // there are no columns.
    void read(const QString& tag);
    // Gives table one column per entry with its header, width and hidden
    // state; returns the number of shown columns.
    int apply(QTableWidget* table) const;

    // The column of key, -1 when none is configured; with a key twice the
    // later column counts.
    int columnIndex(const QString& key) const { return columnIndexByKey.value(key, -1); }

    QMap<int, ColumnInfo> columns;
    QMap<QString, int> columnIndexByKey;
};

// Column indexes by key, resolved once per window class for the rest of the
// run: each window class keeps one in a function-local static, so a second
// window of that class with another table keeps the first one's indexes.
// GUI thread only.
class KelvoTrade_ColumnCache
{
public:
    int index(const QString& key, const KelvoTrade_ColumnTable& table);

private:
    QHash<QString, int> m_indexes;
};
