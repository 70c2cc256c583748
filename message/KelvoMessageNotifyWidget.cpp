/*
 * Shows one message at a time with its title, time and body, and steps through the messages its
 * getter holds. Everything goes through showItem: it asks the getter for the body, then shows the
 * text, an error or a spinner according to the state that comes back. A null record runs the same
 * path for the current message, which is how a finished download gets onto the screen. The spinner
 * pointer doubles as the sign that a body is still awaited.
 */
#include "KelvoMessageNotifyWidget.h"

#include "ItemGetter.h"
#include "KelvoAnalystUi_ElidedLabel.h"
#include "KelvoAnalystUi_FrameLayer.h"
#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoMessageBody.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "KelvoMessageUiParts.h"
#include "TextBreaks.h"
#include "Ui_KelvoMessageNotifyWidget.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QWindow>

KelvoMessageNotifyWidget::KelvoMessageNotifyWidget(KelvoMessageNotifyHelper* helper, QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui_KelvoMessageNotifyWidget)
    , m_helper(helper)
{
    m_ui->setupUi(this);
    new KelvoAnalystUi_HelperSelfDialog(this);
    // Resized from the border; the title bar moves it.
    m_frame = new KelvoAnalystUi_FrameLayer(this, nullptr);
}

KelvoMessageNotifyWidget::~KelvoMessageNotifyWidget()
{
    delete m_ui;
}

void KelvoMessageNotifyWidget::closeEvent(QCloseEvent* event)
{
    // An ignored close event leaves the window open, so it is hidden by hand. The helper can then
    // show the same viewer again.
    hide();
    event->ignore();
}

void KelvoMessageNotifyWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Maximized, the frameless window leaves the task bar free.
    // (Through the native window: QWidget::setGeometry would restore it.)
    if (event->type() == QEvent::WindowStateChange && isMaximized()) {
        QScreen* here = screen();
        if (QWindow* native = windowHandle(); here && native)
            native->setGeometry(here->availableGeometry());
    }
}

void KelvoMessageNotifyWidget::showItem(QSharedPointer<KelvoMessageItemData> record)
{
    bool changed = false;
    // A null record or the one already shown leaves `changed` false, so its body is not read from
    // the file again.
    if (record && record != m_currentItem) {
        changed = true;
        m_currentItem = record;
    }
    if (!m_currentItem) {
        setNaviBtnState();
        return;
    }
    ItemGetter* getter = m_currentItem->getter();
    // The record's own state counts unless fetchItem is called below and returns a newer one.
    int state = m_currentItem->state;
    // A refresh leaves a failed body alone: it is fetched again only when
    // the message is opened.
    if (getter && !(!record && state == KelvoMessageItemData::Md5Failed))
        state = getter->fetchItem(m_currentItem->id);
    m_ui->title->setTitle(m_currentItem->title);
    m_ui->time->setText(m_currentItem->dt.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    switch (state) {
    case KelvoMessageItemData::Checked:
        // A spinner still up means the body was awaited until now: the label was cleared for it
        // and must be filled even though the message is the same.
        if (changed || m_waitIndicator) {
            QString text;
            if (KelvoMessageBody::read(m_currentItem->localFile, &text))
                showBody(KelvoMessageBody::shown(text));
        }
        setWaitingState(false);
        break;
    case KelvoMessageItemData::Md5Failed:
        setWaitingState(false);
        // Set before the text, whatever format the previous body left on the label.
        m_ui->content->setTextFormat(Qt::PlainText);
        m_ui->content->setText(QStringLiteral("文件验证错误"));
        break;
    case KelvoMessageItemData::Downloading:
        // This clears the title and time set above; the call that finds the body checked sets them
        // again.
        setWaitingState(true);
        break;
    default:
        break;
    }
    setNaviBtnState();
}

void KelvoMessageNotifyWidget::showBody(const QString& body)
{
    // A label wraps only where a text may break: a plain body gets places
    // to break in its long words.
    if (Qt::mightBeRichText(body))
        KelvoAnalystUi_SafeRichText::setLabelText(m_ui->content, body);
    else
        KelvoAnalystUi_SafeRichText::setLabelText(m_ui->content, TextBreaks::breakable(body, kMaxUnbroken));
}

void KelvoMessageNotifyWidget::setNaviBtnState()
{
    ItemGetter* getter = m_currentItem ? m_currentItem->getter() : nullptr;
    if (!getter || getter->items().isEmpty()) {
        m_ui->btn_prev->setEnabled(false);
        m_ui->btn_next->setEnabled(false);
        return;
    }
    // The items are sorted by id, so comparing with both ends is enough. With 3, 5 and 9 held,
    // message 3 has no previous one and message 9 no next one.
    m_ui->btn_prev->setEnabled(getter->items().firstKey() < m_currentItem->id);
    m_ui->btn_next->setEnabled(getter->items().lastKey() > m_currentItem->id);
}

void KelvoMessageNotifyWidget::setWaitingState(bool waiting)
{
    if (waiting) {
        // Repeated refreshes during one download keep the spinner already running.
        if (m_waitIndicator)
            return;
        m_waitIndicator = KelvoMessageUiParts::startSpinner(m_ui->content, Qt::black);
        // While a body downloads only the spinner shows.
        m_ui->content->clear();
        m_ui->title->setTitle(QString());
        m_ui->time->clear();
    } else {
        // Also sets m_waitIndicator to null, which showItem and the check above rely on.
        KelvoMessageUiParts::stopSpinner(m_waitIndicator);
    }
}

void KelvoMessageNotifyWidget::on_btn_prev_clicked()
{
    ItemGetter* getter = m_currentItem ? m_currentItem->getter() : nullptr;
    if (!getter)
        return;
    // The first id not below the current one; the entry before it is the previous message. With 3,
    // 5 and 9 held and 5 shown, this finds 5 and the step back gives 3, as it would if 5 were no
    // longer held.
    const auto at = getter->items().lowerBound(m_currentItem->id);
    if (at != getter->items().begin())
        showItem((at - 1).value());
}

void KelvoMessageNotifyWidget::on_btn_next_clicked()
{
    ItemGetter* getter = m_currentItem ? m_currentItem->getter() : nullptr;
    if (!getter)
        return;
    // The first id above the current one: 9 in the same example, or the end when 9 is shown.
    const auto at = getter->items().upperBound(m_currentItem->id);
    if (at != getter->items().end())
        showItem(at.value());
}
