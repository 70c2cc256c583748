/*
 * Builds an empty tick packet that already names its commodity.
 */
#include "tFBFJData.h"

tFBFJData::tFBFJData(qint32 mapID)
    : mapID(mapID)
{
}
