/*
 * Sets up the two ends the message tests run between. Requests made by the page's getters go to
 * the HTTP responder, whose handler lets the channel write the answer and then decides whether it
 * is held back. The page is built from the XML of sectionXml(), which carries the responder's
 * port, so page() has to run before channelWidget() or getter().
 */
#include "KelvoTest_WaitFor.h"
#include "MessageTestSite.h"

#include "ItemGetter.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageWidget.h"

#include <QSignalSpy>

MessageTestSite::MessageTestSite()
    : channel(http.url(QString()), QStringLiteral("/message/"))
{
    http.setHandler([this](const QString& target, KelvoTest_HttpResponder::Response* response) {
        if (!channel.answer(target, response))
            return false;
        QMutexLocker lock(&m_mutex);
        // remove() is true just when the target was in the set, so one holdNext() holds one answer
        // and a repeated request goes straight out.
        response->held = m_holds.remove(target);
        return true;
    });
}

MessageTestSite::~MessageTestSite()
{
    // The page goes while the destroyed connections still work: a button that goes with it leaves
    // the list, and the loop below meets live buttons.
    m_page.reset();
    // The title bar goes after the list of its buttons.
    for (QPushButton* button : qAsConst(buttons))
        disconnect(button, nullptr, this, nullptr);
}

KelvoTest_MessageChannel::Message MessageTestSite::message(int id, const QByteArray& body)
{
    KelvoTest_MessageChannel::Message message;
    message.id = id;
    message.dt = QDateTime(QDate(2014, 11, 3), QTime(9, 0)).addSecs(60 * id);
    message.title = QStringLiteral("通知%1").arg(id);
    message.shortmsg = QStringLiteral("short %1").arg(id);
    message.body = body;
    return message;
}

void MessageTestSite::addMessages(int first, int last)
{
    for (int id = first; id <= last; ++id)
        channel.put(message(id, "body " + QByteArray::number(id)));
}

void MessageTestSite::holdNext(const QString& target)
{
    QMutexLocker lock(&m_mutex);
    m_holds.insert(target);
}

QString MessageTestSite::sectionXml(const QString& extraClasses) const
{
    return QStringLiteral("<messageserver><classNode><name>消息</name><ico>msg</ico><priority>1000</priority>"
                          "<items><item><name>消息</name><url>%1</url><port>%2</port></item></items></classNode>"
                          "%3</messageserver>")
        .arg(channel.url())
        .arg(http.port())
        .arg(extraClasses);
}

KelvoMessageForm* MessageTestSite::page(const QString& extraClasses)
{
    m_page.reset(new KelvoMessageForm);
    // Connected before init(), which may already ask for buttons; the caller reads its button from
    // *out once the signal returns.
    connect(m_page.data(), &KelvoMessageForm::signal_CreateTitleBtn, this, [this](QPushButton** out, int) {
        *out = new QPushButton(&titleBar);
        buttons.append(*out);
        connect(*out, &QObject::destroyed, this, [this, button = *out] { buttons.removeAll(button); });
    });
    QDomDocument document;
    document.setContent(sectionXml(extraClasses));
    m_page->init(document.documentElement());
    return m_page.data();
}

KelvoMessageWidget* MessageTestSite::channelWidget(int type, int channel) const
{
    return m_page->classes().at(type)->items.at(channel)->widget;
}

ItemGetter* MessageTestSite::getter(int type, int channel) const
{
    return channelWidget(type, channel)->getter();
}

bool MessageTestSite::waitForList(ItemGetter* getter)
{
    // The spy starts here, so a signal sent earlier is missed: call this right after
    // requestList(), before events are processed.
    QSignalSpy done(getter, &ItemGetter::signal_GetListDone);
    return done.wait(kKelvoTestPatienceMs);
}

int MessageTestSite::bodyRequests() const
{
    int count = 0;
    for (const QString& target : http.requests())
        count += target.contains(QLatin1String("/body/")) ? 1 : 0;
    return count;
}
