/*
 * Passes local and UTC times through untouched, even invalid ones, and turns other forms local or
 * invalid.
 */
#include "RecordTime.h"

#include <QTimeZone>

QDateTime recordTime(const QDateTime& read)
{
    const Qt::TimeSpec spec = read.timeSpec();
    if (spec == Qt::LocalTime || spec == Qt::UTC)
        return read;
    if (spec == Qt::TimeZone && !read.timeZone().isValid())
        return QDateTime();
    return read.isValid() ? read.toLocalTime() : QDateTime();
}
