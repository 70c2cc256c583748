// GLib's headers use Qt's keyword "signals" as a name: they come first.
#include <libsecret/secret.h>

#include "KelvoPlatform_SecretKeyring.h"

#include <QByteArray>
#include <QFileInfo>

namespace {

const SecretSchema* schema()
{
    // Static, because callers get a pointer to it; the entry with the null name ends the attribute
    // list.
    static const SecretSchema kSchema = {
        "com.kelvo.KelvoAnalyst.Password",
        SECRET_SCHEMA_NONE,
        {
            {"pinyin", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &kSchema;
}

// Drops an error without printing it: its text may name the secret's label.
bool succeeded(GError* error)
{
    if (!error)
        return true;
    // The error belongs to the caller of libsecret, so it is freed here and must not be read
    // afterwards.
    g_error_free(error);
    return false;
}

} // namespace

bool KelvoPlatform_SecretKeyring::isAvailable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // Without an address the bus socket is looked for: a runtime folder of "/run/user/1000" gives
    // "/run/user/1000/bus".
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

bool KelvoPlatform_SecretKeyring::store(const QString& pinyin, const QString& user, const QString& password)
{
    if (!isAvailable())
        return false;
    // Named locals keep the UTF-8 bytes alive while libsecret reads them through constData().
    const QByteArray build = pinyin.toUtf8();
    const QByteArray name = user.toUtf8();
    const QByteArray secret = password.toUtf8();
    const QByteArray label = "KelvoAnalyst " + build + " " + name;
    GError* error = nullptr;
    // The attributes are name and value pairs ended by nullptr; an item with the same pair is
    // updated, not doubled.
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                       secret.constData(), nullptr, &error, "pinyin", build.constData(),
                                                       "user", name.constData(), nullptr);
    // succeeded() comes first so that the error is freed even when nothing was stored.
    return succeeded(error) && stored;
}

QString KelvoPlatform_SecretKeyring::find(const QString& pinyin, const QString& user)
{
    if (!isAvailable())
        return QString();
    const QByteArray build = pinyin.toUtf8();
    const QByteArray name = user.toUtf8();
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "pinyin", build.constData(), "user",
                                                name.constData(), nullptr);
    // A null secret without an error means no item matched; both cases give a null text.
    if (!succeeded(error) || !secret)
        return QString();
    const QString password = QString::fromUtf8(secret);
    // The text above is a copy, so libsecret's buffer can be wiped and freed here.
    secret_password_free(secret);
    return password;
}

bool KelvoPlatform_SecretKeyring::remove(const QString& pinyin, const QString& user)
{
    if (!isAvailable())
        return false;
    const QByteArray build = pinyin.toUtf8();
    const QByteArray name = user.toUtf8();
    GError* error = nullptr;
    // The result is left unused: it is also false when no item matched, and that counts as
    // removed, so only an error makes this fail.
    secret_password_clear_sync(schema(), nullptr, &error, "pinyin", build.constData(), "user", name.constData(),
                               nullptr);
    return succeeded(error);
}
