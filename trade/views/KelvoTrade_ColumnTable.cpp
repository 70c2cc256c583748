/*
 * Loads a table's column layout from the configuration, applies it to a widget and answers lookups
 * by key. read() must come before apply() and before any cached lookup. Both maps are filled
 * together, so a key's index is also its column's position in the widget.
 */
#include "KelvoTrade_ColumnTable.h"

#include "KelvoAnalyst_ConfigHelper.h"

#include <QDomElement>
#include <QHeaderView>
#include <QTableWidget>

namespace {

// Columnwidth and hide read as 0 when missing or not a decimal number.
int decimal(const QDomElement& element, const char* name)
{
    bool ok = false;
    const int value = element.attribute(QLatin1String(name)).toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

void KelvoTrade_ColumnTable::read(const QString& tag)
{
    columns.clear();
    columnIndexByKey.clear();
    KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    if (!config)
        return;
    const QDomElement table = config->trade0Node().firstChildElement(tag);
    int index = 0;
    // A missing table gives a null element without children, so the loop does not run. Comments
    // and other elements take no index: "name", a comment, "name" become columns 0 and 1.
    for (QDomNode node = table.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != QLatin1String("name"))
            continue;
        ColumnInfo column;
        column.ColumnName = element.attribute(QStringLiteral("ColumnName"));
        column.index = index;
        column.Columnwidth = decimal(element, "Columnwidth");
        column.hide = decimal(element, "hide");
        column.BtnName = element.attribute(QStringLiteral("BtnName"));
        column.key = element.attribute(QStringLiteral("key"));
        columns.insert(index, column);
        columnIndexByKey.insert(column.key, index);
        ++index;
    }
}

int KelvoTrade_ColumnTable::apply(QTableWidget* table) const
{
    table->setColumnCount(columns.size());
    int shown = 0;
    int i = 0;
    // The map runs in ascending order and read() numbers without gaps, so i equals column.index
    // throughout.
    for (const ColumnInfo& column : columns) {
        table->setHorizontalHeaderItem(i, new QTableWidgetItem(column.ColumnName));
        table->setColumnWidth(i, column.Columnwidth);
        // Columns are only hidden here, so one already hidden in the widget stays so even if its
        // entry has hide 0.
        if (column.hide != 0)
            table->hideColumn(column.index);
        else
            ++shown;
        ++i;
    }
    return shown;
}

int KelvoTrade_ColumnCache::index(const QString& key, const KelvoTrade_ColumnTable& table)
{
    auto cached = m_indexes.constFind(key);
    if (cached != m_indexes.constEnd())
        return *cached;
    // A key that is not found is cached as -1 as well and is not looked up again.
    const int index = table.columnIndex(key);
    m_indexes.insert(key, index);
    return index;
}
