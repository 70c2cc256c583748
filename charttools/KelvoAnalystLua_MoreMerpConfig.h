#pragma once

#include "Singleton.h"

#include <QPair>
#include <QString>
#include <QVector>

// Which commodity each chart of the multi-commodity view showed, in reading
// order (top row first, each row left to right), kept in "moremerp.data" in
// the per-user data folder. The script host owns the one instance. Nothing
// is read at construction: the list fills on the first pushMerps (from the
// file) or saveFromWindow (from the chart page). GUI thread only.
class KelvoAnalystLua_MoreMerpConfig : public Singleton<KelvoAnalystLua_MoreMerpConfig>
{
public:
    using Entry = QPair<int, QString>; // market number, commodity code

    // The entries in memory; loads nothing.
    int count() const { return m_list.size(); }
    QVector<Entry> entries() const { return m_list; }
    // Replaces the list with the file's; a missing file changes nothing, a
    // damaged one leaves the list empty.
    void load();
    // Writes the list whole.
    void save() const;
    // Loads first when the list is empty, then pushes onto the script host's
    // stack one array of the commodities the data pool knows, in list order
    // with dense keys from 1.
    void pushMerps();
    // Records the commodities of the chart page's chart areas in reading
    // order over the first entries (the list never shrinks here) and saves.
    void saveFromWindow();

    // The file's contents for a list, and the list of a file's contents; a
    // count that is negative or more than the bytes can hold, or a cut
    // entry, gives an empty list.
    static QByteArray encode(const QVector<Entry>& list);
    static QVector<Entry> decode(const QByteArray& bytes);

private:
    static QString filePath();

    QVector<Entry> m_list;
};
