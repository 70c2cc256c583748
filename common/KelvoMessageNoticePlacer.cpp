/*
 * Puts one notice in a free place and keeps it there by filtering the whole application's events.
 * place() starts a slide or hides the notice to wait, while later window events queue lookAgain(),
 * which retries a waiting notice or jumps a resting one straight to its new place. Between these
 * calls the state is m_waiting and the rest stored through setRest(), which stays null while the
 * notice waits.
 */
#include "KelvoMessageNoticePlacer.h"

#include "KelvoMessageNotice.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPropertyAnimation>
#include <QWidget>

KelvoMessageNoticePlacer::KelvoMessageNoticePlacer(QWidget* notice)
    : QObject(notice)
    , m_notice(notice)
{
    QCoreApplication::instance()->installEventFilter(this);
}

KelvoMessageNoticePlacer::~KelvoMessageNoticePlacer()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void KelvoMessageNoticePlacer::place()
{
    const std::optional<QRect> rest = KelvoMessageNotice::restingPlace(KelvoMessageNotice::workArea(), m_notice->size(),
                                                                       KelvoMessageNotice::keptClear(m_notice));
    if (rest)
        slideTo(*rest);
    else
        wait();
}

bool KelvoMessageNoticePlacer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        break;
    default:
        return false;
    }
    // The notice's own events are skipped, since each step of its slide is a Move that would queue
    // another look.
    if (!watched->isWidgetType() || watched == m_notice)
        return false;
    // Windows, and the title bars' buttons, which come and go with the
    // login and the plug-ins.
    if (!static_cast<QWidget*>(watched)->isWindow() && !KelvoMessageNotice::isTitleBarButton(watched))
        return false;
    // Another notice matters only when it goes; its slide is no change.
    if (KelvoMessageNotice::isNotice(watched) && event->type() != QEvent::Hide)
        return false;
    // A burst of events shares one queued look. Qt drops the queued call if this object is
    // destroyed first.
    if (!m_lookPending) {
        m_lookPending = true;
        // Once the window has settled (a dialog centres itself as it shows).
        QMetaObject::invokeMethod(this, &KelvoMessageNoticePlacer::lookAgain, Qt::QueuedConnection);
    }
    return false;
}

void KelvoMessageNoticePlacer::lookAgain()
{
    // Cleared before placing, so events raised from here on can queue a further look.
    m_lookPending = false;
    if (m_waiting) {
        place();
        return;
    }
    const QRect rest = KelvoMessageNotice::restOf(m_notice);
    if (!rest.isValid())
        return;
    // The best place now: off what came over the rest, or back to the
    // corner once it went.
    const std::optional<QRect> place = KelvoMessageNotice::restingPlace(
        KelvoMessageNotice::workArea(), m_notice->size(), KelvoMessageNotice::keptClear(m_notice));
    // During a slide the stored rest is already its end, so an unchanged place leaves the
    // animation running.
    if (!place)
        wait();
    else if (*place != rest)
        moveTo(*place);
}

void KelvoMessageNoticePlacer::slideTo(const QRect& rest)
{
    m_waiting = false;
    stopSlide();
    KelvoMessageNotice::setRest(m_notice, rest);
    // Only y comes from slideStart(): the rest may lie in a column further left, and the slide
    // must stay vertical.
    const QRect start(QPoint(rest.x(), KelvoMessageNotice::slideStart(KelvoMessageNotice::workArea(), rest.size()).y()),
                      rest.size());
    m_notice->setGeometry(start);
    auto* animation = new QPropertyAnimation(m_notice, "geometry", m_notice);
    animation->setDuration(KelvoMessageNotice::kSlideMs);
    animation->setStartValue(start);
    animation->setEndValue(rest);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    m_notice->show();
    m_notice->raise();
}

void KelvoMessageNoticePlacer::moveTo(const QRect& rest)
{
    stopSlide();
    KelvoMessageNotice::setRest(m_notice, rest);
    m_notice->setGeometry(rest);
}

void KelvoMessageNoticePlacer::wait()
{
    m_waiting = true;
    stopSlide();
    // A null rest claims no place, and the Hide that follows makes the other notices' placers look
    // again.
    KelvoMessageNotice::setRest(m_notice, QRect());
    m_notice->hide();
}

void KelvoMessageNoticePlacer::stopSlide()
{
    // Deleted at once, so no old animation keeps writing the geometry; when none is found,
    // deleting null does nothing.
    delete m_notice->findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly);
}
