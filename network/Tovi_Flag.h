#pragma once

// Callers hand the library plain bool flags (abort and stop flags) that one
// thread raises while another polls them; every access from the library goes
// through these atomic loads and stores.
inline bool toviFlagRaised(const bool* flag)
{
    return flag && __atomic_load_n(flag, __ATOMIC_ACQUIRE);
}

inline void toviSetFlag(bool* flag, bool value)
{
    __atomic_store_n(flag, value, __ATOMIC_RELEASE);
}
