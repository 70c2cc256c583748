/*
 * Opens one SQLite file read-only, checks the shape of its table and reads bars or the newest time
 * from it under a time limit. The constructor does the opening and checking and leaves the outcome
 * in m_usable, which both read methods test first. The Qt connection is looked up by its unique
 * name in each method, and the progress handler watches m_deadline for as long as the object
 * lives.
 */
#include "KelvoAnalyst_HksBarDatabase.h"
#include "KelvoLogging.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

QAtomicInt sCounter;
// Read once by each constructor, so a new limit leaves objects already made as they are.
QAtomicInt sReadTimeLimit(KelvoAnalyst_HksBarDatabase::kReadTimeLimitMs);

// Virtual machine steps between two looks at the clock.
constexpr int kStepsBetweenLooks = 1000;

// A table name written as an SQL identifier, whatever the code holds.
QString quotedName(const QString& name)
{
    // The name 1_A"B becomes "1_A""B", which SQLite reads as one identifier.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Ends the statement running when the use's time is up.
int pastDeadline(void* deadline)
{
    // A nonzero result makes SQLite interrupt the statement, which Qt then reports as a query
    // error.
    return static_cast<const QDeadlineTimer*>(deadline)->hasExpired() ? 1 : 0;
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    // The driver returns its handle as a variant; the type name is checked before the cast because
    // another type there would be read as a wrong pointer.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

// The deadline starts here, before the file is opened, so opening and checking use up part of the
// same time as reading.
KelvoAnalyst_HksBarDatabase::KelvoAnalyst_HksBarDatabase(const QString& path, int market, const QString& code)
    : m_connection(QStringLiteral("hksbars-%1").arg(sCounter.fetchAndAddRelaxed(1)))
    , m_table(QStringLiteral("%1_%2").arg(market).arg(code))
    , m_deadline(sReadTimeLimit.loadRelaxed())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!QFile::exists(path) || !db.open())
        return;
    sqlite3* handle = handleOf(db);
    if (!handle)
        return;
    // Installed before the first query, so that the shape check is timed as well. SQLite keeps the
    // address of m_deadline, which therefore must not move; the class cannot be copied.
    sqlite3_progress_handler(handle, kStepsBetweenLooks, pastDeadline, &m_deadline);
    QSqlQuery pragma(db);
    m_usable = pragma.exec(QStringLiteral("PRAGMA trusted_schema=OFF")) && checkShape(m_table);
    if (!m_usable)
        qCDebug(lcMarketData) << "not a bar database" << path;
}

KelvoAnalyst_HksBarDatabase::~KelvoAnalyst_HksBarDatabase()
{
    {
        // The inner scope ends this handle before removeDatabase(), which would otherwise find the
        // connection still in use.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool KelvoAnalyst_HksBarDatabase::checkShape(const QString& table) const
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Names compare as SQLite compares them, ASCII letters in either case.
    QSqlQuery kind(db);
    kind.setForwardOnly(true);
    kind.prepare(QStringLiteral("select type, sql from sqlite_master where name = ? collate nocase"));
    kind.addBindValue(table);
    // The last next() must fail: two schema entries that differ only in letter case would leave it
    // unclear which one is read.
    if (!kind.exec() || !kind.next() || kind.value(0).toString() != QLatin1String("table")
        || kind.value(1).toString().simplified().startsWith(QLatin1String("create virtual"), Qt::CaseInsensitive)
        || kind.next())
        return false;
    QSqlQuery others(db);
    if (!others.exec(QStringLiteral("select count(*) from sqlite_master where type in ('view', 'trigger')"))
        || !others.next() || others.value(0).toLongLong() != 0)
        return false;
    // Hidden and generated columns show here too.
    static const QSet<QString> kColumns = {QStringLiteral("time"),         QStringLiteral("openprice"),
                                           QStringLiteral("closeprice"),   QStringLiteral("highestprice"),
                                           QStringLiteral("lowestprice"),  QStringLiteral("volume"),
                                           QStringLiteral("amount")};
    QSqlQuery columns(db);
    columns.setForwardOnly(true);
    columns.prepare(QStringLiteral("select name, hidden from pragma_table_xinfo(?)"));
    columns.addBindValue(table);
    if (!columns.exec())
        return false;
    QSet<QString> found;
    int count = 0;
    while (columns.next()) {
        // Stops at the eighth column, so a table with very many columns is not walked to its end.
        if (++count > kColumns.size() || columns.value(1).toInt() != 0)
            return false;
        found.insert(columns.value(0).toString().toLower());
    }
    // next() also returns false on an error, so lastError() tells a finished list from a broken
    // one; the set comparison then finds missing or foreign names.
    return !columns.lastError().isValid() && found == kColumns;
}

bool KelvoAnalyst_HksBarDatabase::readBars(int mostRows, Bars* bars) const
{
    if (!m_usable)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // One row more than allowed is asked for: with a limit of 1440 the query returns up to 1441
    // rows, and the 1441st makes the read fail instead of being cut off silently.
    const QString sql = QStringLiteral("select time,openprice,closeprice,highestprice,lowestprice,volume,amount "
                                       "from %1 order by time limit %2")
                            .arg(quotedName(m_table))
                            .arg(qint64(mostRows) + 1);
    if (!query.exec(sql)) {
        qCDebug(lcMarketData) << "bar database query failed" << query.lastError().text();
        return false;
    }
    // Rows are collected here first, so a read that fails halfway leaves the caller's bars
    // untouched.
    Bars read;
    while (query.next()) {
        if (read.size() == mostRows) {
            qCDebug(lcMarketData) << "bar database holds more than" << mostRows << "rows";
            return false;
        }
        auto bar = QSharedPointer<tBar>::create(false);
        bar->time = QDateTime::fromSecsSinceEpoch(query.value(0).toLongLong());
        bar->open = query.value(1).toDouble();
        bar->close = query.value(2).toDouble();
        bar->high = query.value(3).toDouble();
        bar->low = query.value(4).toDouble();
        bar->volume = query.value(5).toDouble();
        read.append(bar);
    }
    // Ended by the clock or by a damaged page, not by the last row.
    if (query.lastError().isValid()) {
        qCDebug(lcMarketData) << "bar database read failed" << query.lastError().text();
        return false;
    }
    *bars += read;
    return true;
}

QDateTime KelvoAnalyst_HksBarDatabase::newestBarTime(int mostRows) const
{
    if (!m_usable)
        return QDateTime();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The inner limit bounds the work. It has no order, but when the count is within mostRows the
    // inner rows are the whole table, so MAX(time) is the true newest; an empty table gives NULL
    // and an invalid time.
    const QString sql = QStringLiteral("select count(*), MAX(time) from (select time from %1 limit %2)")
                            .arg(quotedName(m_table))
                            .arg(qint64(mostRows) + 1);
    if (!query.exec(sql) || !query.next() || query.value(0).toLongLong() > mostRows || query.value(1).isNull())
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(query.value(1).toLongLong());
}

void KelvoAnalyst_HksBarDatabase::setReadTimeLimit(int ms)
{
    sReadTimeLimit.storeRelaxed(ms);
}
