#pragma once

#include "KelvoPlatformExport.h"

#include <QString>

// Keeps passwords out of the program's files: the desktop's keyring holds
// one secret per (build's folder name, user name). By default the desktop's
// Secret Service on the session bus; without a session bus there is no
// keyring (nothing is stored, nothing found) and no bus is started. A test
// installs a keyring of its own. Installed on the GUI thread; its calls run
// on the keyring queue's thread (KelvoPlatform_KeyringQueue), one at a time.
class PLATFORM_EXPORT KelvoPlatform_Keyring
{
public:
    // The installed keyring, or the desktop's when none is installed.
    static KelvoPlatform_Keyring* current();
    // Installs keyring; nullptr goes back to the desktop's. The caller keeps
    // ownership and uninstalls it before it goes.
    static void install(KelvoPlatform_Keyring* keyring);

    virtual bool isAvailable() = 0;
    // Stores or replaces the password; true when it is kept.
    virtual bool store(const QString& pinyin, const QString& user, const QString& password) = 0;
    // The stored password; a null text when none is stored.
    virtual QString find(const QString& pinyin, const QString& user) = 0;
    // True when nothing is stored any more.
    virtual bool remove(const QString& pinyin, const QString& user) = 0;

protected:
    ~KelvoPlatform_Keyring() = default;
};
