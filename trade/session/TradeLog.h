#pragma once

#include <QString>

// The trade log: one file per start of the plug-in in a folder of the day,
// DIRBASE + "log/yyyyMMdd/yyyyMMdd_<n>.log", one GBK line per step. Every
// line opens, appends and closes the file, so the log survives a crash.
// Failures are silent: the trade goes on unlogged. GUI thread only.

// Makes the folders and takes the first free file number of the day. Without
// a published DIRBASE no file is chosen and nothing is logged.
void openTradeLog();

// Appends "hh:mm:ss  :  " + text and a line end; nothing before openTradeLog().
// Callers pass their own fixed texts, never a password, digest, request
// envelope or a server's reason text.
void writeTradeLog(const QString& text);

// Creates an empty file, readable and writable by its owner alone, when none
// of that path exists and returns true, even when the creation failed; false
// when the file already exists.
bool createFileIfMissing(const QString& path);
