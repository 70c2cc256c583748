/*
 * Hands out one process-wide keyring pointer: the last one installed, or the static desktop
 * keyring while that pointer is null.
 */
#include "KelvoPlatform_Keyring.h"

#include "KelvoPlatform_SecretKeyring.h"

namespace {

KelvoPlatform_SecretKeyring desktopKeyring;
KelvoPlatform_Keyring* installed = nullptr;

} // namespace

KelvoPlatform_Keyring* KelvoPlatform_Keyring::current()
{
    return installed ? installed : &desktopKeyring;
}

void KelvoPlatform_Keyring::install(KelvoPlatform_Keyring* keyring)
{
    installed = keyring;
}
