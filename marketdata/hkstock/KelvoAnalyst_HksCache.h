#pragma once

#include "tBar.h"
#include "tDataVersions.h"
#include "tFBFJItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class KelvoAnalyst_DataPool;

// The HK-stock chart-data cache in the data folder's "graphdata/": the
// downloaded bar databases ("day<market>_<code>.db", one per commodity,
// and "min<market>_<code>_<yyyyMMdd>.db", one per commodity and trading
// day), the day's time-sharing points and ticks already received ("fs" and
// "fbfj" files, of this run only) and the database versions last applied
// ("dataversions.data"). Every reader bounds what it reads by the bytes it
// has; a code that could leave the folder names no file.
namespace KelvoAnalyst_HksCache {

using Bars = QVector<QSharedPointer<tBar>>;
using Items = QVector<QSharedPointer<tFBFJItem>>;

// DIRBASE + "graphdata/".
QString folder();
// Creates the folder (false when it cannot be made) and deletes the "fs"
// and "fbfj" files of an earlier run.
bool prepareFolder();

// A commodity code that may enter a file name: not empty, no "/", "\" or
// NUL, no "..", no leading ".".
bool isSafeCode(const QString& code);
// The database paths; empty for an unsafe code.
QString dayDatabasePath(int market, const QString& code);
QString minuteDatabasePath(int market, const QString& code, const QDate& day);
// The download addresses under `dbUrl`, the code percent-encoded.
QString dayDatabaseUrl(const QString& dbUrl, int market, const QString& code);
QString minuteDatabaseUrl(const QString& dbUrl, int market, const QString& code, const QDate& day);
// The cache files of a trading day.
QString timeSharingPath(const QDate& tradingDay, int mapID);
QString tickPath(const QDate& tradingDay, int mapID);

// "fs" form: int32 n, then n bars in the bar stream form.
QByteArray timeSharingBytes(const Bars& bars);
// False for bytes that are no whole file of the form; `bars` then holds
// what was read before the fault.
bool readTimeSharing(const QByteArray& bytes, Bars* bars);
// "fbfj" form: int32 ticks, int32 steps, then the ticks and the steps.
QByteArray tickBytes(const Items& ticks, const Items& priceSteps);
bool readTicks(const QByteArray& bytes, Items* ticks, Items* priceSteps);

// A bar database's rows (time, open, close, high, low, volume, amount) as
// plain bars in time order, appended to `bars`. The table
// ("<market>_<code>") is read as KelvoAnalyst_HksBarDatabase reads it;
// false when the file is no such database, holds more than `mostRows` rows
// or its read fails.
bool readDatabase(const QString& path, int market, const QString& code, int mostRows, Bars* bars);
// Marks a downloaded database with the centre's time of the fetch (as its
// modification time), by which a day's copy is known to be final.
void markFetched(const QString& path, const QDateTime& centreTime);
// The centre's time a database was fetched at; invalid when it is missing.
QDateTime fetchedAt(const QString& path);
// The newest bar's time; invalid when the database has none, holds more
// than `mostRows` rows or cannot be read as readDatabase reads it.
QDateTime newestBarTime(const QString& path, int market, const QString& code, int mostRows);

// "dataversions.data": by market number, then by commodity number; both
// empty when the file cannot be read.
void readDataVersions(const QString& path, tDataVersions* versions);
// The same from the file's bytes; false (versions empty) for bytes that are
// no whole file of the form.
bool dataVersionsFrom(const QByteArray& bytes, tDataVersions* versions);
bool writeDataVersions(const QString& path, const tDataVersions& versions);
// Drops the databases of every commodity of the pool whose version date
// changed since the stored one and rewrites the file (with stored dates
// the login no longer names carried over) when anything changed. True
// when it changed.
bool checkDataVersions(const KelvoAnalyst_DataPool& pool, tDataVersions versions);

} // namespace KelvoAnalyst_HksCache
