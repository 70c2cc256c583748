/*
 * Gives the optional hooks empty defaults and forwards wake() to the link, read once so test and
 * call agree.
 */
#include "Tovi_LongLinkCommander.h"

#include "Tovi_LongLinkInterface.h"

Tovi_LongLinkCommander::Tovi_LongLinkCommander(QObject* parent)
    : QObject(parent)
{
}

void Tovi_LongLinkCommander::onLoop() { }

void Tovi_LongLinkCommander::onLoopEnd() { }

bool Tovi_LongLinkCommander::busy()
{
    return false;
}

void Tovi_LongLinkCommander::wake()
{
    if (Tovi_LongLinkInterface* link = m_link)
        link->wakeCommander();
}
