#pragma once

#include <QByteArray>
#include <QString>

// Files the program keeps are written whole: into a temporary file beside
// the target, renamed over it only once every byte is written, so a failed
// or interrupted save leaves the previous copy as it was.
namespace WholeFile {

// False, with the previous file untouched, when any step fails.
bool write(const QString& path, const QByteArray& bytes);

} // namespace WholeFile
