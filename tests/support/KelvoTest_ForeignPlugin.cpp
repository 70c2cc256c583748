/*
 * Provides a bare QObject root that adds no behaviour.
 */
#include "KelvoTest_ForeignPlugin.h"

KelvoTest_ForeignPlugin::KelvoTest_ForeignPlugin(QObject* parent)
    : QObject(parent)
{
}
