/*
 * Reaches a message's fetcher through its channel, so the record stores none itself.
 */
#include "KelvoMessageItemData.h"

#include "KelvoMessageWidget.h"

KelvoMessageItemData::KelvoMessageItemData(KelvoMessageWidget* owner)
    : owner(owner)
{
}

ItemGetter* KelvoMessageItemData::getter() const
{
    return owner ? owner->getter() : nullptr;
}
