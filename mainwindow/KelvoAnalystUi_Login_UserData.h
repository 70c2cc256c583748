#pragma once

#include "KelvoAnalystUi_Login.h"

#include <QMap>
#include <QString>

class QLineEdit;

// The remembered accounts of the login dialog: the users that logged in,
// the automatic and the last user in DIRBASE "userdata.data" (version
// "V01", QDataStream version 12), and each remembered password in the
// desktop keyring, never in the file, whose password texts stay empty.
// Without a keyring names and users are still kept, but no password is, so
// no automatic login starts. The file is read when the dialog is built and
// written before each non-visitor login and after each successful one.
class KelvoAnalystUi_Login::UserData
{
public:
    static const char* const kFileName;

    // Loads the file; a file of another version is deleted, one cut short
    // loads nothing.
    explicit UserData(Ui_KelvoAnalystUi_Login* ui);

    // Writes the file whole and brings the keyring in line: a remembered
    // password is stored, a forgotten one removed.
    void save();
    // The remembered account into the edits and check boxes.
    void fillDialog();
    void setCompleter(QLineEdit* edit);
    // Puts the user at the front of the user-name edit's completer.
    void addToCompleter(const QString& user);
    // Before a non-visitor login, as the check boxes say.
    void prepareLogin();
    // After a login; a failure or a visitor records nothing.
    void commitLogin(bool ok);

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
};
