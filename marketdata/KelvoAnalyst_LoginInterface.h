#pragma once

#include "KelvoAnalyst_JsonParserLogin.h"
#include "KelvoAnalyst_LoginInterfaceFraming.h"
#include "Tovi_LongLinkInterface.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class JsonField;

// The login link: one long-lived connection to the login server over which
// the client logs in, learns its servers, markets and commodities, gets the
// server time, pushed messages and forum refresh notices, changes the
// password, and hears that the login was taken over or the password
// changed elsewhere.
//
// Created in the GUI thread for one login attempt, where it reads what it
// needs of the configuration; the login request is its first message on
// every connection. Replies are handled in the link's thread, which reads
// no GUI-thread object: the signals reach GUI-thread receivers queued, the
// server time the login clock among them. Exactly one login result is
// emitted for a link that ends before the server answered.
class KelvoAnalyst_LoginInterface : public Tovi_LongLinkInterface
{
    Q_OBJECT

public:
    using ForumCommand = int (*)(QString cmd, const QVariant& value);

    explicit KelvoAnalyst_LoginInterface(QObject* parent = nullptr);
    ~KelvoAnalyst_LoginInterface() override;

    // Sets the login request as the first message; call before start. The
    // password comes in its wire form (the digest when the build logs in
    // with digests).
    void setLoginRequest(const QString& userName, const QString& password);
    // Sends a password change for the configured user at once; the result
    // comes back as signal_ModPwdMsg.
    void changePassword(const QString& oldPassword, const QString& newPassword);

    // 0 the server ended the connection, 1 logged in elsewhere, 2 password
    // changed elsewhere. Read once the link's thread has finished.
    int reloginReason() const { return m_reloginReason; }

    // Where refreshBlog sends its commands: the forum library's entry by
    // default; tests put a recorder here.
    static void setForumCommand(ForumCommand command);

    void onReceive(QByteArray& buffer) override;
    void onLoopStart() override;
    void onLoopEnd() override;

public slots:
    // Has the forum page reload the board (type 0) or news category (type 1)
    // FId. Runs in the GUI thread.
    void refreshBlog(int FId, int type = 0);

signals:
    void signal_LoginEnd(QSharedPointer<KelvoAnalyst_JsonParserLogin> result);
    void signal_NewMessage(QString url);
    void signal_UpdateItemData(QMap<QString, QVariant> data);
    void signal_DeleteItemData(QString url, int id);
    void signal_ModPwdMsg(int nRst);
    // The server's time, for the login clock.
    void signal_ServerTime(QDateTime serverTime);

private:
    void handle(const QJsonObject& object);
    void handleServerTime(const JsonField& message);
    void handleLoginReply(const JsonField& message);
    void handlePushedMessage(const JsonField& item);

    // Debug builds keep their login when another client takes it over.
    const bool m_keepLoginOnTakeover;
    const bool m_forumRefresh;
    const KelvoAnalyst_JsonParserLogin::Settings m_parseSettings;
    int m_reloginReason = 0;
    // The link's thread only.
    KelvoAnalyst_LoginInterfaceFraming m_framing;
    // Set once a result went out, so that the end of the loop adds no
    // second, empty one.
    bool m_resultDelivered = false;
};
