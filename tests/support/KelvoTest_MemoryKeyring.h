#pragma once

#include "KelvoPlatform_Keyring.h"

#include <QMap>
#include <QPair>
#include <QString>

// A keyring in memory for tests, installed while it exists. Switched off it
// behaves as a desktop without a session bus: nothing is kept or found.
class KelvoTest_MemoryKeyring final : public KelvoPlatform_Keyring
{
public:
    using Key = QPair<QString, QString>; // pinyin, user

    KelvoTest_MemoryKeyring();
    ~KelvoTest_MemoryKeyring();

    void setAvailable(bool on) { m_available = on; }

    bool isAvailable() override { return m_available; }
    bool store(const QString& pinyin, const QString& user, const QString& password) override;
    QString find(const QString& pinyin, const QString& user) override;
    bool remove(const QString& pinyin, const QString& user) override;

    QMap<Key, QString> secrets;

private:
    bool m_available = true;
};
