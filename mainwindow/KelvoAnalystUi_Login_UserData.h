#pragma once

#include "KelvoAnalystUi_Login.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QLineEdit;

// The remembered accounts of the login dialog: the users that logged in,
// the automatic and the last user in DIRBASE "userdata.data" (version
// "V01", QDataStream version 12), and each remembered password in the
// desktop keyring, never in the file, whose password texts stay empty.
// The keyring is read and written through the keyring queue, off the GUI
// thread. A user's password is read only when that account is shown or
// chosen, so the process holds no other account's secret; a save writes
// only the entries that changed. Without a keyring names and users are
// still kept, but no password is, so no automatic login starts. The file
// is read when the dialog is built and written before each non-visitor
// login and after each successful one.
class KelvoAnalystUi_Login::UserData
{
public:
    static const char* const kFileName;

    // Loads the file; a file of another version is deleted, one cut short
    // loads nothing, an entry for an empty name is left out. `arrived` runs on the GUI thread whenever a password
    // lookup answers, while `receiver` lives; `chosen` whenever a name is
    // picked from the user-name completer.
    UserData(Ui_KelvoAnalystUi_Login* ui, QObject* receiver, std::function<void()> arrived,
             std::function<void()> chosen);

    // Writes the file whole and brings the keyring in line where an entry
    // changed: a remembered password is stored, a forgotten one removed.
    void save();
    // The remembered account into the edits and check boxes, with the
    // completer.
    void fillDialog();
    // The remembered account into the edits and check boxes; asks the
    // keyring for the password it shows when that is not known yet.
    void fillFields();
    void setCompleter(QLineEdit* edit);
    // Puts the user at the front of the user-name edit's completer.
    void addToCompleter(const QString& user);
    // Before a non-visitor login, as the check boxes say.
    void prepareLogin();
    // After a login; a failure or a visitor records nothing.
    void commitLogin(bool ok);

    // A changed password replaces the user's remembered one; nothing is
    // remembered where none was.
    static void passwordChanged(const QString& user, const QString& password);

    // Asks the keyring for a remembered user's password unless it is known
    // or asked for already.
    void lookUp(const QString& user);
    // Whether the user's remembered password is known: read from the
    // keyring, written since, or the user is not remembered at all.
    bool isKnown(const QString& user) const;
    // Whether a lookup waits for the keyring.
    bool lookingUp() const { return !m_asked.isEmpty(); }
    bool isAsked(const QString& user) const { return m_asked.contains(user); }

    // The remembered password of user; empty when none, or not known yet.
    QString passwordOf(const QString& user) const { return passwords.value(user); }

    // User name to password as typed; empty when not remembered or not
    // read yet.
    QMap<QString, QString> passwords;
    QString autoLoginUser;
    QString lastUser;
    // The boxes show a guess: the shown account's password was not read
    // when they were set, nor has the user clicked one since. An unchecked
    // "记住密码" that is a guess forgets nothing.
    bool rememberGuessed = false;

private:
    static QString filePath();
    static QString pinyin();
    void load();
    // The first of users, in order, with a password in the keyring; the
    // ones before it have none.
    void lookUpFirst(const QStringList& users);
    void installCompleter(QLineEdit* edit, const QStringList& users);

    Ui_KelvoAnalystUi_Login* m_ui;
    QObject* m_receiver;
    std::function<void()> m_arrived;
    std::function<void()> m_chosen;
    // What the keyring holds for the known users: its answer, then what was
    // written since.
    QMap<QString, QString> m_kept;
    // Users whose keyring entry is known: answered, or written since the
    // question, so that an older answer changes nothing.
    QSet<QString> m_known;
    // Users asked for, not answered yet.
    QSet<QString> m_asked;
};
