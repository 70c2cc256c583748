#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary per-user data folder for one test: points XDG_DATA_HOME at a
// fresh folder and publishes DIRBASE for `pinyin` under it. The previous
// XDG_DATA_HOME comes back when the object goes.
class KelvoTest_DataHome
{
public:
    explicit KelvoTest_DataHome(const QString& pinyin = QStringLiteral("kelvotest"));
    ~KelvoTest_DataHome();

    bool isValid() const { return m_dir.isValid(); }
    QString dirBase() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};
