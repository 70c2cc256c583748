/*
 * Switches a full-strength grey effect on the page according to the state of one followed link;
 * state 1 turns it off.
 */
#include "KelvoAnalystUi_StaleQuotes.h"

#include <QGraphicsColorizeEffect>
#include <QWidget>

KelvoAnalystUi_StaleQuotes::KelvoAnalystUi_StaleQuotes(QWidget* page)
    : QObject(page)
    , m_veil(new QGraphicsColorizeEffect)
{
    m_veil->setColor(QColor(128, 128, 128));
    m_veil->setStrength(1.0);
    m_veil->setEnabled(false);
    page->setGraphicsEffect(m_veil);
}

void KelvoAnalystUi_StaleQuotes::follow(QObject* link)
{
    if (m_link)
        disconnect(m_link, nullptr, this, nullptr);
    m_link = link;
    m_veil->setEnabled(link != nullptr);
    // The link reports from its own thread: queued to the page's.
    if (link)
        connect(link, SIGNAL(signal_NetStateChanged(int)), this, SLOT(slot_NetStateChanged(int)));
}

void KelvoAnalystUi_StaleQuotes::slot_NetStateChanged(int state)
{
    // A queued report from the previous link can still arrive after the disconnect, so the sender
    // is compared with the current link.
    if (sender() == m_link)
        m_veil->setEnabled(state != 1);
}
