#pragma once

#include <QString>

// Folder removal in one depth-first pass: symbolic links are removed as
// links and never followed, so a link to another folder leaves that folder
// alone, and the pass always ends, whatever cannot be removed.

// Removes a folder with everything in it. True when the folder is gone or
// never existed; false for a plain file, which stays.
bool removeDirTree(const QString& path);

// Removes everything inside a folder (not a link to one) and keeps the
// folder. True when all of it went.
bool clearDirTree(const QString& path);
