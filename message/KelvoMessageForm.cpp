/*
 * Builds the message page from the configuration and keeps the shown message in step with its
 * download. init() creates the classes, their channel widgets and title buttons; setPage() then
 * shows one class. Pushed changes are routed by server address to the matching channels' fetchers.
 * A fetcher calls back into updateContent() and setNaviBtnState(), which redraw from the state of
 * m_currentItem, so that record and its state must be set before either is called.
 */
#include "KelvoMessageForm.h"

#include "ItemGetter.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoLogging.h"
#include "KelvoMessageBody.h"
#include "KelvoMessageCacheFolder.h"
#include "KelvoMessageNotifyHelper.h"
#include "KelvoAnalystUi_ElidedLabel.h"
#include "KelvoMessageTextDocument.h"
#include "KelvoMessageUiParts.h"
#include "KelvoMessageWidget.h"
#include "KelvoMessageWidgetItem.h"
#include "ServerText.h"
#include "Ui_KelvoMessageForm.h"

#include <QDomElement>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString childText(const QDomNode& node, const char* name)
{
    return node.firstChildElement(QLatin1String(name)).text();
}

int childNumber(const QDomNode& node, const char* name)
{
    // A missing element or text that is not a decimal number gives 0.
    return childText(node, name).toInt(nullptr, 10);
}

} // namespace

KelvoMessageForm::KelvoMessageForm(QWidget* parent)
    : QWidget(parent)
    , m_notifyHelper(new KelvoMessageNotifyHelper(this))
    , m_ui(new Ui_KelvoMessageForm)
{
    m_ui->setupUi(this);
    // Bodies come from the server: shown, never loading anything.
    m_ui->fcontent->setDocument(new KelvoMessageTextDocument(m_ui->fcontent));
    // Runs once per page object, so old cached bodies are cleared out before this page reads any.
    KelvoMessageCacheFolder::prepare();
    m_ui->btn_prev->setEnabled(false);
    m_ui->btn_next->setEnabled(false);
}

KelvoMessageForm::~KelvoMessageForm()
{
    delete m_ui;
}

// Replaces all that an earlier call built. Classes and channels are made first, then the buttons
// in a second pass, when m_classes is complete and a button's index is settled.
void KelvoMessageForm::init(QDomNode node)
{
    clearAllPage();
    for (QDomElement type = node.firstChildElement(QStringLiteral("classNode")); !type.isNull();
         type = type.nextSiblingElement(QStringLiteral("classNode"))) {
        QSharedPointer<tClassSetting> setting(new tClassSetting);
        setting->name = ServerText::cut(childText(type, "name"));
        setting->ico = childText(type, "ico");
        setting->priority = childNumber(type, "priority");
        m_classes.append(setting);
        const QDomElement items = type.firstChildElement(QStringLiteral("items"));
        for (QDomElement item = items.firstChildElement(QStringLiteral("item")); !item.isNull();
             item = item.nextSiblingElement(QStringLiteral("item"))) {
            QSharedPointer<tSetting> channel(new tSetting);
            channel->name = ServerText::cut(childText(item, "name"));
            channel->url = childText(item, "url");
            channel->port = childNumber(item, "port");
            // The class was appended just above, so its index is the size less one: 0 for the
            // first class.
            channel->classIndex = m_classes.size() - 1;
            auto* widget = new KelvoMessageWidget(channel, this);
            channel->widget = widget;
            setting->items.append(channel);
            m_ui->listLayout->addWidget(widget);
        }
    }
    for (int i = 0; i < m_classes.size(); ++i) {
        const QSharedPointer<tClassSetting>& type = m_classes.at(i);
        QPushButton* button = nullptr;
        // The host fills in the button through the pointer to this local variable, so its slot
        // must run directly, within the emit. If no button is supplied the class stays, without a
        // title button.
        emit signal_CreateTitleBtn(&button, type->priority);
        if (!button)
            continue;
        button->setProperty("ico", QPixmap(QStringLiteral(":/selfconf/") + type->ico + QStringLiteral("_n.png")));
        button->setProperty("icoh", QPixmap(QStringLiteral(":/selfconf/") + type->ico + QStringLiteral("_h.png")));
        // The number follows the class index, not the count of buttons made: class 0 gets 17 and
        // class 2 gets 19, even if class 1 has none.
        button->setProperty("func", 17 + i);
        button->setText(type->name);
        m_titleButtons.insert(button);
    }
}

// An index outside the class list changes nothing. Otherwise the channels of class n are shown,
// the rest hidden, and one channel is opened.
void KelvoMessageForm::setPage(int n)
{
    if (n < 0 || n >= m_classes.size())
        return;
    for (int c = 0; c < m_classes.size(); ++c) {
        for (const QSharedPointer<tSetting>& channel : qAsConst(m_classes.at(c)->items)) {
            if (channel->widget)
                channel->widget->setVisible(c == n);
        }
    }
    const QList<QSharedPointer<tSetting>>& channels = m_classes.at(n)->items;
    if (channels.isEmpty())
        return;
    KelvoMessageWidget* open = nullptr;
    int uncollapsed = 0;
    for (const QSharedPointer<tSetting>& channel : channels) {
        if (channel->widget && !channel->widget->isCollapsed()) {
            ++uncollapsed;
            open = channel->widget;
        }
    }
    // A single expanded channel stays the chosen one. With none or several expanded there is no
    // clear choice, so the first channel is taken.
    if (uncollapsed != 1)
        open = channels.first()->widget;
    if (open)
        open->on_mtitle_clicked();
}

void KelvoMessageForm::clearAllPage()
{
    for (const QSharedPointer<tClassSetting>& type : qAsConst(m_classes)) {
        for (const QSharedPointer<tSetting>& channel : qAsConst(type->items)) {
            // Deleted later, from the event loop, so a channel widget whose own handler led here
            // can still return.
            if (channel->widget)
                channel->widget->deleteLater();
        }
    }
    m_classes.clear();
    // Drops m_currentItem as well, so the page does not hold on to a record of a removed channel.
    clearContent();
    m_notifyHelper->closeAll();
    // These are plain pointers, so this page has to be the one that deletes the buttons; the host
    // must not delete them itself.
    qDeleteAll(m_titleButtons);
    m_titleButtons.clear();
}

void KelvoMessageForm::checkNewFrontWhenLoginOk()
{
    qCDebug(lcMessage) << "KelvoMessageForm::checkNewFrontWhenLoginOk";
    for (const QSharedPointer<tClassSetting>& type : qAsConst(m_classes)) {
        for (const QSharedPointer<tSetting>& channel : qAsConst(type->items)) {
            // A channel with a front list already in flight refuses this one, so repeated logins
            // do not pile up requests.
            if (channel->widget)
                channel->widget->getter()->requestList(true);
        }
    }
}

// Takes over the given message, if any, then draws the current one by its state. Fetchers pass
// null after a body arrives or fails, which leaves title and time alone and redraws the body area.
void KelvoMessageForm::updateContent(QSharedPointer<KelvoMessageItemData> item)
{
    bool changed = false;
    if (item) {
        changed = item != m_currentItem;
        m_currentItem = item;
        QString title = item->title;
        if (KelvoAnalyst_ConfigHelper::flagSet(F_DEBUG))
            title += QString::number(item->id);
        m_ui->ftitle->setTitle(title);
        m_ui->ftime->setText(item->dt.toString(QStringLiteral("yyyy:MM:dd hh:mm:ss")));
    }
    if (m_currentItem) {
        m_ui->line->show();
        switch (m_currentItem->state) {
        case KelvoMessageItemData::Checked:
            // The file is read again for another message or after a wait; re-showing the same
            // checked message leaves the text in place, without a new layout.
            if (changed || m_waitIndicator) {
                setWaitingState(false);
                QString text;
                if (KelvoMessageBody::read(m_currentItem->localFile, &text))
                    m_ui->fcontent->setText(KelvoMessageBody::shown(text));
            }
            break;
        // Reached by a failed transfer, a digest mismatch, an address that is not plain http, or
        // having no cache path.
        case KelvoMessageItemData::Md5Failed:
            m_ui->fcontent->setPlainText(QStringLiteral("文件校验错误"));
            setWaitingState(false);
            break;
        case KelvoMessageItemData::Downloading:
            setWaitingState(true);
            break;
        // A New message has no verified body yet, so the body area stays as it is until
        // fetchItem() moves the state on.
        default:
            break;
        }
    }
    setNaviBtnState();
}

void KelvoMessageForm::clearContent()
{
    // Cleared before setNaviBtnState() below, which then finds no fetcher and disables both
    // buttons.
    m_currentItem.clear();
    m_ui->ftitle->setTitle(QString());
    m_ui->ftime->clear();
    m_ui->fcontent->clear();
    m_ui->line->hide();
    setNaviBtnState();
}

void KelvoMessageForm::setWaitingState(bool waiting)
{
    if (waiting) {
        // A repeated call while waiting must not start a second spinner over the first.
        if (m_waitIndicator)
            return;
        m_waitIndicator = KelvoMessageUiParts::startSpinner(m_ui->fcontent, Qt::black);
        m_ui->fcontent->clear();
    } else {
        KelvoMessageUiParts::stopSpinner(m_waitIndicator);
    }
}

// Previous stays enabled at the oldest held message until the server's list has ended, since a
// click there loads more. With 12 to 21 held and 12 on show, previous depends on endOfList() and
// next is enabled; at 21 next is disabled.
void KelvoMessageForm::setNaviBtnState()
{
    ItemGetter* getter = m_currentItem ? m_currentItem->getter() : nullptr;
    if (!getter) {
        m_ui->btn_prev->setEnabled(false);
        m_ui->btn_next->setEnabled(false);
        return;
    }
    const QMap<int, QSharedPointer<KelvoMessageItemData>>& items = getter->items();
    const int id = m_currentItem->id;
    const bool lowerHeld = !items.isEmpty() && items.firstKey() < id;
    m_ui->btn_prev->setEnabled(lowerHeld || !getter->endOfList());
    m_ui->btn_next->setEnabled(!items.isEmpty() && items.lastKey() > id);
}

// Several channels may be configured with the same address, so all of them are returned. The match
// is exact: a trailing slash makes a difference.
QList<KelvoMessageWidget*> KelvoMessageForm::channelsWithUrl(const QString& url) const
{
    QList<KelvoMessageWidget*> channels;
    for (KelvoMessageWidget* widget : findChildren<KelvoMessageWidget*>()) {
        if (widget->setting() && widget->setting()->url == url)
            channels.append(widget);
    }
    return channels;
}

void KelvoMessageForm::slot_NeedNewFront(const QString& url)
{
    qCDebug(lcMessage) << "KelvoMessageForm::slot_NeedNewFront";
    for (KelvoMessageWidget* channel : channelsWithUrl(url))
        channel->getter()->requestList(true);
}

void KelvoMessageForm::slot_UpdateItemData(QMap<QString, QVariant> data)
{
    qCDebug(lcMessage) << "KelvoMessageForm::slot_UpdateItemData";
    for (KelvoMessageWidget* channel : channelsWithUrl(data.value(QStringLiteral("url")).toString()))
        channel->getter()->updateItem(data);
}

void KelvoMessageForm::slot_DeleteItemData(const QString& url, int id)
{
    qCDebug(lcMessage) << "KelvoMessageForm::slot_DeleteItemData";
    for (KelvoMessageWidget* channel : channelsWithUrl(url)) {
        const QSharedPointer<KelvoMessageItemData> record = channel->getter()->item(id);
        if (!record)
            continue;
        // Notices and the page let go of the message before the fetcher removes it, so neither
        // keeps showing a withdrawn one. The local pointer keeps the record valid throughout.
        m_notifyHelper->closeNoticesOf(record);
        if (m_currentItem == record)
            clearContent();
        channel->getter()->removeItem(id);
    }
}

// Goes through the neighbour's row as a click would, so the list's selection and the page agree.
// Without a row the view stays and the buttons are refreshed.
void KelvoMessageForm::showNeighbour(const QSharedPointer<KelvoMessageItemData>& neighbour)
{
    if (neighbour && neighbour->row) {
        neighbour->row->setChecked(true);
        neighbour->row->slot_Clicked();
    }
    setNaviBtnState();
}

void KelvoMessageForm::on_btn_prev_clicked()
{
    ItemGetter* getter = m_currentItem ? m_currentItem->getter() : nullptr;
    if (!getter)
        return;
    const QMap<int, QSharedPointer<KelvoMessageItemData>>& items = getter->items();
    // Finds the first id not below the current one, so the entry before it is the nearest smaller.
    // With 12, 15 and 20 held and 15 on show, this stops at 15 and the step back gives 12. It also
    // works if the current id is no longer held.
    auto at = items.lowerBound(m_currentItem->id);
    if (at == items.begin()) {
        // The oldest held: ask the server for older ones; the view stays.
        if (m_currentItem->owner)
            m_currentItem->owner->on_btn_new_clicked();
        setNaviBtnState();
        return;
    }
    showNeighbour((at - 1).value());
}

void KelvoMessageForm::on_btn_next_clicked()
{
    ItemGetter* getter = m_currentItem ? m_currentItem->getter() : nullptr;
    if (!getter)
        return;
    const QMap<int, QSharedPointer<KelvoMessageItemData>>& items = getter->items();
    // Finds the first id above the current one: from 15, with 12, 15 and 20 held, that is 20. At
    // the newest nothing is requested; the buttons are just refreshed.
    const auto at = items.upperBound(m_currentItem->id);
    if (at != items.end())
        showNeighbour(at.value());
    else
        setNaviBtnState();
}
