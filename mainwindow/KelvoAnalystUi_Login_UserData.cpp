#include "KelvoAnalystUi_Login_UserData.h"

#include "DirBase.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoPlatform_KeyringQueue.h"
#include "Ui_KelvoAnalystUi_Login.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDataStream>
#include <QFile>
#include <QLineEdit>
#include <QSaveFile>
#include <QStringListModel>

namespace {

const QString kVersion = QStringLiteral("V01");

bool visitor()
{
    return KelvoAnalyst_ConfigHelper::flagSet(F_VISITOR);
}

QString runUserName()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    return config ? config->userName : QString();
}

} // namespace

const char* const KelvoAnalystUi_Login::UserData::kFileName = "userdata.data";

KelvoAnalystUi_Login::UserData::UserData(Ui_KelvoAnalystUi_Login* ui)
    : m_ui(ui)
{
    load();
}

QString KelvoAnalystUi_Login::UserData::filePath()
{
    return DirBase::filePath(QLatin1String(kFileName));
}

QString KelvoAnalystUi_Login::UserData::pinyin()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    return config ? config->pinyin : QString();
}

void KelvoAnalystUi_Login::UserData::load()
{
    if (DirBase::path().isEmpty())
        return;
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    QString version;
    in >> version;
    if (version != kVersion) {
        file.close();
        file.remove();
        return;
    }
    QString last;
    QString automatic;
    QMap<QString, QString> stored;
    in >> last >> automatic >> stored;
    if (in.status() != QDataStream::Ok)
        return;
    lastUser = last;
    autoLoginUser = automatic;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // A password a former build left in the file counts; the next save
        // moves it to the keyring.
        passwords.insert(it.key(), it.value().isNull() ? QString(QLatin1String("")) : it.value());
    }
}

void KelvoAnalystUi_Login::UserData::loadPasswords(QObject* receiver, std::function<void()> loaded)
{
    m_written.clear();
    KelvoPlatform_KeyringQueue::instance()->find(
        pinyin(), passwords.keys(), receiver, [this, loaded](const QMap<QString, QString>& found) {
            for (auto it = found.cbegin(); it != found.cend(); ++it) {
                if (m_written.contains(it.key()))
                    continue;
                m_kept.insert(it.key(), it.value());
                if (passwords.value(it.key()).isEmpty())
                    passwords.insert(it.key(), it.value());
            }
            m_loaded = true;
            loaded();
        });
}

void KelvoAnalystUi_Login::UserData::save()
{
    if (DirBase::path().isEmpty())
        return;
    KelvoPlatform_KeyringQueue* keyring = KelvoPlatform_KeyringQueue::instance();
    QMap<QString, QString> blanks;
    for (auto it = passwords.cbegin(); it != passwords.cend(); ++it) {
        blanks.insert(it.key(), QString(QLatin1String("")));
        const QString& password = it.value();
        if (password == m_kept.value(it.key()) && (password.isEmpty() || m_kept.contains(it.key())))
            continue;
        m_written.insert(it.key());
        if (password.isEmpty()) {
            keyring->remove(pinyin(), it.key());
            m_kept.remove(it.key());
        } else {
            keyring->store(pinyin(), it.key(), password);
            m_kept.insert(it.key(), password);
        }
    }
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_6);
    out << kVersion << lastUser << autoLoginUser << blanks;
    if (out.status() == QDataStream::Ok)
        file.commit();
}

void KelvoAnalystUi_Login::UserData::passwordChanged(const QString& user, const QString& password)
{
    if (!user.isEmpty() && !password.isEmpty())
        KelvoPlatform_KeyringQueue::instance()->replace(pinyin(), user, password);
}

void KelvoAnalystUi_Login::UserData::fillDialog()
{
    setCompleter(m_ui->UserNameEdit);
    fillFields();
}

void KelvoAnalystUi_Login::UserData::fillFields()
{
    m_ui->chk_autologin->setChecked(!autoLoginUser.isEmpty());
    QString user = autoLoginUser.isEmpty() ? lastUser : autoLoginUser;
    if (user.isEmpty() && !visitor())
        user = runUserName();
    if (user.isEmpty() && !passwords.isEmpty()) {
        user = passwords.firstKey();
        for (auto it = passwords.cbegin(); it != passwords.cend(); ++it) {
            if (!it.value().isEmpty()) {
                user = it.key();
                break;
            }
        }
    }
    m_ui->UserNameEdit->setText(user);
    m_ui->UserPwdEdit->setText(passwordOf(user));
    m_ui->chk_remember->setChecked(!user.isEmpty() && !passwordOf(user).isEmpty());
}

void KelvoAnalystUi_Login::UserData::setCompleter(QLineEdit* edit)
{
    QStringList users = passwords.keys();
    const QString current = runUserName();
    if (!visitor() && !current.isEmpty() && !users.contains(current))
        users.prepend(current);
    edit->setCompleter(new QCompleter(users, edit));
}

void KelvoAnalystUi_Login::UserData::addToCompleter(const QString& user)
{
    QLineEdit* edit = m_ui->UserNameEdit;
    QStringList users;
    if (QCompleter* old = edit->completer()) {
        const QAbstractItemModel* model = old->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            users.append(model->index(row, 0).data().toString());
        old->deleteLater();
    }
    if (!users.contains(user))
        users.prepend(user);
    edit->setCompleter(new QCompleter(users, edit));
}

void KelvoAnalystUi_Login::UserData::prepareLogin()
{
    if (visitor())
        return;
    const QString user = m_ui->UserNameEdit->text();
    if (!m_ui->chk_autologin->isChecked())
        autoLoginUser.clear();
    if (!m_ui->chk_remember->isChecked()) {
        passwords.insert(user, QString(QLatin1String("")));
        // Forgotten before the keyring answered: what it holds goes too.
        if (!m_loaded && !m_written.contains(user)) {
            m_written.insert(user);
            KelvoPlatform_KeyringQueue::instance()->remove(pinyin(), user);
        }
    }
    addToCompleter(user);
    save();
}

void KelvoAnalystUi_Login::UserData::commitLogin(bool ok)
{
    if (!ok || visitor())
        return;
    const QString user = m_ui->UserNameEdit->text();
    if (m_ui->chk_autologin->isChecked())
        autoLoginUser = user;
    if (m_ui->chk_remember->isChecked())
        passwords.insert(user, m_ui->UserPwdEdit->text());
    lastUser = user;
    save();
}
