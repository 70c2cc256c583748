/*
 * Turns a link's signals into a state number and a tip text. Each slot goes through showState,
 * which stores the number, updates the tip and schedules a repaint; paintEvent then uses the
 * number as an index into the icon list.
 */
#include "KelvoAnalystUi_NetstateIndicator.h"

#include <QPainter>
#include <QPixmap>
#include <QVector>

namespace {

// Loaded on the first paint and kept for the process, indexed by state.
const QVector<QPixmap>& stateIcons()
{
    // The order must match the values of State, since the state is the index. A function-local
    // static delays loading until the application object that QPixmap needs exists.
    static const QVector<QPixmap> icons{
        QPixmap(QStringLiteral(":/res/ns_notconnected.png")),
        QPixmap(QStringLiteral(":/res/ns_connected.png")),
        QPixmap(QStringLiteral(":/res/ns_waiting.png")),
        QPixmap(QStringLiteral(":/res/ns_reconnecting.png")),
    };
    return icons;
}

} // namespace

KelvoAnalystUi_NetstateIndicator::KelvoAnalystUi_NetstateIndicator(QWidget* parent)
    : KelvoAnalystUi_SpecialTooltipWidget(parent)
{
}

void KelvoAnalystUi_NetstateIndicator::attachLink(const QString& caption, QObject* link)
{
    m_caption = caption;
    setTipText(caption);
    m_state = NotConnected;
    if (!link)
        return;
    // Connected by name because the link is known only as a QObject, so a misspelt signal shows up
    // at run time and not when compiling. A link emitting in another thread has its calls queued
    // to this widget's thread.
    connect(link, SIGNAL(signal_NetStateChanged(int)), this, SLOT(slot_NetStateChange(int)));
    connect(link, SIGNAL(signal_Reconnect()), this, SLOT(slot_Reconnect()));
    connect(link, SIGNAL(signal_ReconnectTimer(int)), this, SLOT(slot_ReconnectTimer(int)));
}

void KelvoAnalystUi_NetstateIndicator::slot_NetStateChange(int state)
{
    if (state == Connected)
        showState(Connected, m_caption + QStringLiteral("已连接"));
    else
        showState(NotConnected, m_caption + QStringLiteral("已断开"));
}

void KelvoAnalystUi_NetstateIndicator::slot_Reconnect()
{
    showState(Reconnecting, m_caption + QStringLiteral("正在重新连接"));
}

void KelvoAnalystUi_NetstateIndicator::slot_ReconnectTimer(int countdown)
{
    showState(Waiting, m_caption + QStringLiteral("正在等待重新连接(") + QString::number(countdown) + QLatin1Char(')'));
}

void KelvoAnalystUi_NetstateIndicator::paintEvent(QPaintEvent*)
{
    const QPixmap& icon = stateIcons().at(m_state);
    QPainter painter(this);
    painter.drawPixmap(rect(), icon, icon.rect());
}

void KelvoAnalystUi_NetstateIndicator::showState(int state, const QString& tip)
{
    m_state = state;
    setTipText(tip);
    update();
}
