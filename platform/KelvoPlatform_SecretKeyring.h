#pragma once

#include "KelvoPlatform_Keyring.h"

// The desktop's keyring through the Secret Service (libsecret), in its
// default collection, under the schema "com.kelvo.KelvoAnalyst.Password"
// with the attributes "pinyin" and "user". It is available only while a
// session bus is named (DBUS_SESSION_BUS_ADDRESS or the runtime folder's
// "bus"), so that no call starts one. Each call blocks until the service
// answers.
class PLATFORM_EXPORT KelvoPlatform_SecretKeyring final : public KelvoPlatform_Keyring
{
public:
    bool isAvailable() override;
    bool store(const QString& pinyin, const QString& user, const QString& password) override;
    QString find(const QString& pinyin, const QString& user) override;
    bool remove(const QString& pinyin, const QString& user) override;
};
