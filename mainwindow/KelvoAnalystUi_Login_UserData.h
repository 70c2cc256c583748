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
// thread: the passwords come in after the dialog is built, and a save
// writes only the entries that changed. Without a keyring names and users
// are still kept, but no password is, so no automatic login starts. The
// file is read when the dialog is built and written before each
// non-visitor login and after each successful one.
class KelvoAnalystUi_Login::UserData
{
public:
    static const char* const kFileName;

    // Loads the file; a file of another version is deleted, one cut short
    // loads nothing.
    explicit UserData(Ui_KelvoAnalystUi_Login* ui);

    // Asks the keyring for the remembered passwords; `loaded` runs on their
    // arrival while `receiver` lives.
    void loadPasswords(QObject* receiver, std::function<void()> loaded);
    bool passwordsLoaded() const { return m_loaded; }

    // Writes the file whole and brings the keyring in line where an entry
    // changed: a remembered password is stored, a forgotten one removed.
    void save();
    // The remembered account into the edits and check boxes.
    void fillDialog();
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

    // The remembered password of user; empty when none.
    QString passwordOf(const QString& user) const { return passwords.value(user); }

    // User name to password as typed; empty when not remembered.
    QMap<QString, QString> passwords;
    QString autoLoginUser;
    QString lastUser;

private:
    static QString filePath();
    static QString pinyin();
    void load();

    Ui_KelvoAnalystUi_Login* m_ui;
    // What the keyring holds as far as known: its answer, then what was
    // written since.
    QMap<QString, QString> m_kept;
    // Entries written or forgotten since the keyring was asked: its answer
    // is older.
    QSet<QString> m_written;
    bool m_loaded = false;
};
