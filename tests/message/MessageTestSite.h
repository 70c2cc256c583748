#pragma once

#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_MessageChannel.h"

#include <QDomDocument>
#include <QMutex>
#include <QObject>
#include <QPushButton>
#include <QScopedPointer>
#include <QSet>
#include <QWidget>

class ItemGetter;
class KelvoMessageForm;
class KelvoMessageWidget;

// A message server on loopback with one channel at "/message/" and a page
// built on it: the page's title buttons come from a host widget, as the
// main window hands them out.
class MessageTestSite : public QObject
{
    Q_OBJECT

public:
    MessageTestSite();
    ~MessageTestSite() override;

    // Messages id first..last, dated one minute apart, bodies "body <id>".
    void addMessages(int first, int last);
    static KelvoTest_MessageChannel::Message message(int id, const QByteArray& body);
    // The answer to the next request of that target is held until
    // http.release().
    void holdNext(const QString& target);
    // The messageserver section: one class "消息" (stem msg, priority 1000)
    // with the channel "消息" on the responder's port, then the extra
    // classes' XML as given.
    QString sectionXml(const QString& extraClasses = QString()) const;
    // A page initialised with sectionXml(extraClasses).
    KelvoMessageForm* page(const QString& extraClasses = QString());

    KelvoMessageWidget* channelWidget(int type = 0, int channel = 0) const;
    ItemGetter* getter(int type = 0, int channel = 0) const;
    // Waits for a list or front reply of the getter to be handled.
    bool waitForList(ItemGetter* getter);
    int bodyRequests() const;

    KelvoTest_HttpResponder http;
    KelvoTest_MessageChannel channel;
    QWidget titleBar;
    QList<QPushButton*> buttons;

private:
    mutable QMutex m_mutex;
    QSet<QString> m_holds;
    QScopedPointer<KelvoMessageForm> m_page;
};
