#pragma once

#include "KelvoTest_DataHome.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A place for a test to start a script host in: a temporary current folder
// whose "scripts/" (the host's default script folder) holds the value
// constructors (Size, Point, Rect, Color) of the demonstration folder, and a
// temporary per-user data folder. The previous current folder comes back
// when the object goes.
class KelvoTest_ScriptSandbox
{
public:
    // `fixtureFolder` is the demonstration script folder to take the value
    // constructors from.
    explicit KelvoTest_ScriptSandbox(const QString& fixtureFolder);
    ~KelvoTest_ScriptSandbox();

    bool isValid() const { return m_valid; }
    // Ends in "/".
    QString scriptFolder() const;
    QString dirBase() const { return m_dataHome.dirBase(); }
    // Writes a file under the script folder, creating its folders.
    bool writeFile(const QString& relativePath, const QByteArray& bytes) const;

private:
    KelvoTest_DataHome m_dataHome;
    QTemporaryDir m_dir;
    QString m_previousCurrent;
    bool m_valid = false;
};
