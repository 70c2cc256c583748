#pragma once

#include "tBar.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QSharedPointer>
#include <QString>
#include <QVector>

// A downloaded bar database opened for one use: read-only, on a connection
// of its own (uses on different threads never share one), and taken only
// when its table of bars "<market>_<code>" is a plain table of exactly the
// bar columns (time, openprice, closeprice, highestprice, lowestprice,
// volume, amount) in a file without views or triggers. Every statement of
// the use fails once the use has run for readTimeLimit(): a file that
// takes longer is a bad file.
class KelvoAnalyst_HksBarDatabase
{
public:
    using Bars = QVector<QSharedPointer<tBar>>;

    // One use's time.
    static constexpr int kReadTimeLimitMs = 5000;
    // Rows a chart of its period holds: a day of minutes; a day for each
    // calendar day from 1970 to past 2100.
    static constexpr int kMostMinuteRows = 24 * 60;
    static constexpr int kMostDayRows = 50000;

    // A missing file is not made.
    KelvoAnalyst_HksBarDatabase(const QString& path, int market, const QString& code);
    ~KelvoAnalyst_HksBarDatabase();
    KelvoAnalyst_HksBarDatabase(const KelvoAnalyst_HksBarDatabase&) = delete;
    KelvoAnalyst_HksBarDatabase& operator=(const KelvoAnalyst_HksBarDatabase&) = delete;

    // Opened, and the table is as above.
    bool isUsable() const { return m_usable; }
    // The rows as plain bars in time order; false when the file is not
    // usable, holds more than `mostRows` rows or the read fails.
    bool readBars(int mostRows, Bars* bars) const;
    // The newest bar's time; invalid when there is none, more than
    // `mostRows` rows or the read fails.
    QDateTime newestBarTime(int mostRows) const;

    // The time a use may take from now on; tests shorten it.
    static void setReadTimeLimit(int ms);

private:
    bool checkShape(const QString& table) const;

    const QString m_connection;
    const QString m_table;
    QDeadlineTimer m_deadline;
    bool m_usable = false;
};
