#pragma once

#include <QDateTime>

// The time a bar or a series point keeps of one read from a stream: local
// time and UTC stay as they are, a valid time of another form becomes local
// time, and any other time is invalid. Qt cannot write a time back whose
// zone it does not know.
QDateTime recordTime(const QDateTime& read);
