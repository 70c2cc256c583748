/*
 * Polls the socket library's counters on a timer and turns them into two texts: the short one that
 * paintEvent draws and the longer one for the tool tip. Until the first timeout, one second after
 * start(), the drawn text is empty.
 */
#include "KelvoAnalystUi_TcpSpeedIndicator.h"

#include "Tovi_TcpSocket.h"

#include <QPainter>
#include <QStringList>

KelvoAnalystUi_TcpSpeedIndicator::KelvoAnalystUi_TcpSpeedIndicator(QWidget* parent)
    : KelvoAnalystUi_SpecialTooltipWidget(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &KelvoAnalystUi_TcpSpeedIndicator::slot_Timeout);
}

void KelvoAnalystUi_TcpSpeedIndicator::start()
{
    m_timer.start(1000);
}

QString KelvoAnalystUi_TcpSpeedIndicator::formatBytes(quint64 count)
{
    // Each limit is the last count below the next unit: 1023 gives "1023b" and 1536 gives "1.50k".
    // Rounding can still reach the full step, as 1048575 gives "1024.00k".
    if (count <= 1023)
        return QString::number(count) + QLatin1Char('b');
    if (count <= 1048575)
        return QString::asprintf("%.2fk", double(count) / 1024);
    if (count <= 1073741823)
        return QString::asprintf("%.2fm", double(count) / 1048576);
    return QString::asprintf("%.2fG", double(count) / 1073741824);
}

void KelvoAnalystUi_TcpSpeedIndicator::slot_Timeout()
{
    quint32 upSpeed = 0;
    quint32 downSpeed = 0;
    quint64 upTotal = 0;
    quint64 downTotal = 0;
    // The last argument picks the direction: false for upload, true for download.
    Tovi_TcpSocket::getSpeed(&upSpeed, &upTotal, false);
    Tovi_TcpSocket::getSpeed(&downSpeed, &downTotal, true);

    // The speeds add up in 32 bits, as the counters give them.
    const quint32 speed = upSpeed + downSpeed;
    m_text = QStringLiteral("速度:") + formatBytes(speed) + QStringLiteral("/s");
    // Asks the layout for enough width for the new text; the height stays unconstrained.
    setMinimumSize(fontMetrics().horizontalAdvance(m_text), 0);

    const QStringList lines{
        QStringLiteral("总速度:") + formatBytes(speed) + QStringLiteral("/s"),
        QStringLiteral("上传速度:") + formatBytes(upSpeed) + QStringLiteral("/s"),
        QStringLiteral("下载速度:") + formatBytes(downSpeed) + QStringLiteral("/s"),
        QStringLiteral("总流量:") + formatBytes(upTotal + downTotal),
        QStringLiteral("上传流量:") + formatBytes(upTotal),
        QStringLiteral("下载流量:") + formatBytes(downTotal),
    };
    setTipText(lines.join(QLatin1Char('\n')));
    update();
}

void KelvoAnalystUi_TcpSpeedIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::yellow);
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, m_text);
}
