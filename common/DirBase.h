#pragma once

#include <QString>

// The per-user data folder ("DIRBASE"): the application's writable data
// location, then the build's folder name, always ending in "/". The program
// publishes it as the application property "DIRBASE"; every deliverable
// builds its per-user paths through here.
namespace DirBase {

// The folder for a build whose folder name is `pinyin`.
QString forBuild(const QString& pinyin);

// Sets the application property "DIRBASE" to forBuild(pinyin).
void publish(const QString& pinyin);

// The published folder; empty before publish().
QString path();

// path() + relativePath.
QString filePath(const QString& relativePath);

} // namespace DirBase
