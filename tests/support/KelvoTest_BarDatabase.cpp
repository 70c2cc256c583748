/*
 * Builds small SQLite files on disk, either from bars or from raw SQL statements, and reads a file
 * back as bytes. Both writers delete the old file, open a connection of their own, run their SQL,
 * close, and unregister the connection again. Bars go in through one transaction, while raw
 * statements run one by one as given. A counter shared by the two writers keeps their connection
 * names apart.
 */
#include "KelvoTest_BarDatabase.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Numbers the connections, bardatabase-0, then bardatabase-1: Qt replaces a connection when its
// name is added a second time.
QAtomicInt sConnections;

// Doubles inner quotes and wraps the name in quotes; a table name such as 1_600000 needs them
// because it starts with a digit.
QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool fill(QSqlDatabase& db, const QString& table, const QVector<KelvoTest_BarDatabase::Bar>& bars)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("create table %1 (time integer, openprice real, closeprice real, "
                                   "highestprice real, lowestprice real, volume real, amount real)")
                        .arg(table)))
        return false;
    if (!db.transaction())
        return false;
    query.prepare(QStringLiteral("insert into %1 values (?, ?, ?, ?, ?, ?, ?)").arg(table));
    for (const KelvoTest_BarDatabase::Bar& bar : bars) {
        // Values bind by position, so this order must follow the columns of the create table
        // above: close comes before high and low.
        query.addBindValue(bar.time.toSecsSinceEpoch());
        query.addBindValue(bar.open);
        query.addBindValue(bar.close);
        query.addBindValue(bar.high);
        query.addBindValue(bar.low);
        query.addBindValue(bar.volume);
        query.addBindValue(bar.amount);
        if (!query.exec())
            return false;
    }
    return db.commit();
}

} // namespace

bool KelvoTest_BarDatabase::write(const QString& path, int market, const QString& code, const QVector<Bar>& bars)
{
    QFile::remove(path);
    const QString name = QStringLiteral("bardatabase-%1").arg(sConnections.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        // The inner scope ends the life of db before removeDatabase, which must not run while a
        // connection object is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open() && fill(db, quotedName(QStringLiteral("%1_%2").arg(market).arg(code)), bars);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool KelvoTest_BarDatabase::writeMade(const QString& path, const QStringList& statements)
{
    QFile::remove(path);
    const QString name = QStringLiteral("bardatabase-%1").arg(sConnections.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            // After the first failure the remaining statements are skipped and ok stays false.
            ok = ok && query.exec(statement);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QByteArray KelvoTest_BarDatabase::bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
