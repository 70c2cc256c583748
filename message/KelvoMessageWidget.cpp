/*
 * Shows one channel as a collapsible list of message rows, fed by its own ItemGetter. Lists arrive
 * through the getter's signals: slot_NewListItem adds the missing rows in order, and
 * slot_GetListDone settles the "更多" button and may open the newest message. Each record points to
 * its row, so the getter's items serve as the index of the rows too. A click on the channel's name
 * folds its sibling channels, then opens a message or asks for a list.
 */
#include "KelvoMessageWidget.h"

#include "ItemGetter.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageNotifyHelper.h"
#include "KelvoMessageUiParts.h"
#include "KelvoMessageWidgetItem.h"
#include "Ui_KelvoMessageWidget.h"
#include "tClassSetting.h"

#include <QButtonGroup>
#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

KelvoMessageWidget::KelvoMessageWidget(const QSharedPointer<tSetting>& setting, KelvoMessageForm* form)
    : QWidget(form)
    , m_ui(new Ui_KelvoMessageWidget)
    , m_setting(setting)
    , m_getter(new ItemGetter(this))
    , m_form(form)
{
    m_ui->setupUi(this);
    connect(m_getter, &ItemGetter::signal_newItemGetted, this, &KelvoMessageWidget::slot_NewListItem);
    connect(m_getter, &ItemGetter::signal_GetListDone, this, &KelvoMessageWidget::slot_GetListDone);
    if (form) {
        connect(m_getter, &ItemGetter::signal_frontItemGetted, form->notifyHelper(),
                &KelvoMessageNotifyHelper::slot_FrontItemGetted);
    }
    // Front lists bring rows too, so both signals end in the same slot, which skips messages that
    // already have one.
    connect(m_getter, &ItemGetter::signal_frontItemGetted, this, &KelvoMessageWidget::slot_NewListItem);
    // The channel's name on one line, elided to the button's width.
    m_ui->mtitle->installEventFilter(this);
    showName();
    m_ui->btn_new->setText(QStringLiteral("更多"));
}

KelvoMessageWidget::~KelvoMessageWidget()
{
    delete m_ui;
    delete m_getter;
}

bool KelvoMessageWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->mtitle && event->type() == QEvent::Resize)
        showName();
    return QWidget::eventFilter(watched, event);
}

void KelvoMessageWidget::showName()
{
    QString name = m_setting->name;
    // Each break becomes one space, so "A\nB" reads "A B".
    for (QChar& c : name) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    const QPushButton* button = m_ui->mtitle;
    // The style's own margins either side of the text.
    const int room = button->width() - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    // A button narrower than its margins would give a negative width: 10 pixels with margins of 6
    // leave -2, taken as 0.
    m_ui->mtitle->setText(button->fontMetrics().elidedText(name, Qt::ElideRight, qMax(0, room)));
}

QButtonGroup* KelvoMessageWidget::buttonGroup()
{
    // Made on first use, which is why slot_GetListDone tests the pointer before asking for a
    // checked button.
    if (!m_buttonGroup)
        m_buttonGroup = new QButtonGroup(this);
    return m_buttonGroup;
}

// The checked row, else the row of the highest id, as the items run upwards by id: with 3, 5 and 9
// and none checked, that is 9. Null when no record has a row.
KelvoMessageWidgetItem* KelvoMessageWidget::getCurBtn() const
{
    KelvoMessageWidgetItem* last = nullptr;
    for (const QSharedPointer<KelvoMessageItemData>& record : m_getter->items()) {
        if (!record->row)
            continue;
        if (record->row->isChecked())
            return record->row;
        last = record->row;
    }
    return last;
}

void KelvoMessageWidget::on_btn_new_clicked()
{
    // A running spinner means a list is still awaited, so the test comes first and a second click
    // sends no request. A request that is turned down leaves the button as it was.
    if (m_spinner || !m_getter->requestList(false))
        return;
    m_ui->btn_new->setText(QStringLiteral("  "));
    m_spinner = KelvoMessageUiParts::startSpinner(m_ui->btn_new, Qt::white);
    // With no row there is no message to keep in view, so the form shows the wait as well.
    if (!getCurBtn() && m_form) {
        m_form->clearContent();
        m_form->setWaitingState(true);
    }
}

QString KelvoMessageWidget::failedListText() const
{
    // The shift turns bytes into whole megabytes: a limit of 4194304 would read 4.
    if (m_getter->listTooLarge())
        return QStringLiteral("消息列表超过%1MB，未能读取(重试)").arg(ItemGetter::kMaxListBytes >> 20);
    return QStringLiteral("获取列表失败(重试)");
}



void KelvoMessageWidget::slot_GetListDone(bool ok)
{
    // Also sets m_spinner to null, without which on_btn_new_clicked would ignore every later
    // click.
    KelvoMessageUiParts::stopSpinner(m_spinner);
    // A page too large to read is told even below the end of the list.
    if (!ok && m_getter->listTooLarge()) {
        m_ui->btn_new->setText(failedListText());
        // An earlier reply may have hidden the button at the end of the list; the retry needs it
        // back.
        m_ui->btn_new->show();
    } else if (m_getter->endOfList()) {
        m_ui->btn_new->hide();
    } else {
        m_ui->btn_new->setText(ok ? QStringLiteral("更多") : failedListText());
    }
    // A channel that is hidden or folded must not put a message into the form by itself.
    if (!isVisible() || m_collapsed)
        return;
    // A row already checked is the current choice and is left alone.
    if (m_buttonGroup && m_buttonGroup->checkedButton())
        return;
    if (m_getter->items().isEmpty()) {
        if (m_form)
            m_form->setWaitingState(false);
        return;
    }
    // The last item has the highest id, so the newest message is opened.
    if (KelvoMessageWidgetItem* row = m_getter->items().last()->row) {
        row->setChecked(true);
        row->slot_Clicked();
    }
}

void KelvoMessageWidget::slot_NewListItem(QList<int> lst)
{
    const bool debug = KelvoAnalyst_ConfigHelper::flagSet(F_DEBUG);
    for (int id : qAsConst(lst)) {
        const QSharedPointer<KelvoMessageItemData> record = m_getter->item(id);
        if (!record || record->row)
            continue;
        auto* row = new KelvoMessageWidgetItem(record, this);
        // Marks the record as shown: the test above then skips a repeated id, and getCurBtn finds
        // the row through it.
        record->row = row;
        row->setText(debug ? record->title + QString::number(id) : record->title);
        // In front of the first entry that is no row, or a row of a lower
        // or equal id: rows stay newest first.
        int at = 0;
        // With rows 9, 5 and 3, id 7 stops at 5 and goes in at 1, giving 9, 7, 5, 3. If nothing
        // stops the loop, the row goes to the end.
        for (; at < m_ui->verticalLayout_2->count(); ++at) {
            auto* other = qobject_cast<KelvoMessageWidgetItem*>(m_ui->verticalLayout_2->itemAt(at)->widget());
            if (!other || !other->item() || other->item()->id <= id)
                break;
        }
        m_ui->verticalLayout_2->insertWidget(at, row);
    }
    KelvoMessageWidgetItem* current = getCurBtn();
    // getCurBtn returns an unchecked row just when none is checked, so later arrivals do not move
    // the selection. The row is checked even in a hidden or folded channel, but its message is
    // opened only in one that can be seen.
    if (current && !current->isChecked()) {
        current->setChecked(true);
        if (isVisible() && !m_collapsed)
            current->slot_Clicked();
    }
    // New rows can give the message on show a neighbour it did not have.
    if (m_form)
        m_form->setNaviBtnState();
}

void KelvoMessageWidget::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    m_ui->scrollArea->setVisible(!collapsed);
}

void KelvoMessageWidget::on_mtitle_clicked()
{
    if (m_form) {
        for (const QSharedPointer<tClassSetting>& type : m_form->classes()) {
            // Every class holding this channel is folded, not just the first one found. That
            // includes this channel, which is why it is unfolded after the loop.
            if (!type->items.contains(m_setting))
                continue;
            for (const QSharedPointer<tSetting>& channel : qAsConst(type->items)) {
                if (channel->widget)
                    channel->widget->setCollapsed(true);
            }
        }
    }
    // Comes before a list is asked for, since slot_GetListDone opens no message in a folded
    // channel.
    setCollapsed(false);
    if (KelvoMessageWidgetItem* row = getCurBtn()) {
        if (!row->isChecked())
            row->setChecked(true);
        // Called even for a row that was already checked, so its message returns to the form after
        // another channel was shown.
        row->slot_Clicked();
    } else if (m_getter->endOfList()) {
        // No rows and nothing more to fetch: the form is emptied of what another channel left
        // there.
        if (m_form)
            m_form->clearContent();
    } else {
        on_btn_new_clicked();
    }
}
