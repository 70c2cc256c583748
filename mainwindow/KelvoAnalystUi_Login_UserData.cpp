/*
 * Keeps the remembered accounts in step between three places: the maps in memory, the data file
 * and the keyring. load() fills the names, fillFields() picks the account to show and asks for its
 * password, and the answer comes back later through m_arrived. prepareLogin() and commitLogin()
 * take the check boxes over around a login and end in save(). m_known and m_kept tell save() which
 * entries differ from the keyring, so whatever writes to the keyring here must keep both up to
 * date.
 */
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

#include <utility>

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

KelvoAnalystUi_Login::UserData::UserData(Ui_KelvoAnalystUi_Login* ui, QObject* receiver,
                                         std::function<void()> arrived, std::function<void()> chosen)
    : m_ui(ui)
    , m_receiver(receiver)
    , m_arrived(std::move(arrived))
    , m_chosen(std::move(chosen))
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
    // The same stream version as in save(); a change to one side alone would make the file
    // unreadable to the other.
    in.setVersion(QDataStream::Qt_4_6);
    QString version;
    in >> version;
    // A file too short for a version text gives an empty one here and is deleted too.
    if (version != kVersion) {
        file.close();
        file.remove();
        return;
    }
    // Read into locals first and taken over only after the status check, so a truncated file
    // leaves the members untouched.
    QString last;
    QString automatic;
    QMap<QString, QString> stored;
    in >> last >> automatic >> stored;
    if (in.status() != QDataStream::Ok)
        return;
    lastUser = last;
    autoLoginUser = automatic;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // No account has an empty name: an entry for one would show its
        // password, and tick its boxes, for a name emptied.
        if (it.key().isEmpty())
            continue;
        // A password a former build left in the file counts; the next save
        // moves it to the keyring.
        passwords.insert(it.key(), it.value().isNull() ? QString(QLatin1String("")) : it.value());
    }
}

bool KelvoAnalystUi_Login::UserData::isKnown(const QString& user) const
{
    // Just one state is unknown: a remembered name with an empty text that is not in m_known. Its
    // password may still lie in the keyring.
    return !passwords.contains(user) || m_known.contains(user) || !passwords.value(user).isEmpty();
}

void KelvoAnalystUi_Login::UserData::lookUp(const QString& user)
{
    if (!isKnown(user) && !m_asked.contains(user))
        lookUpFirst({user});
}

// One question covers the whole list. For a, b, c with a password found for b, a becomes known as
// having none, b gets its password, and c only leaves m_asked and stays unknown.
void KelvoAnalystUi_Login::UserData::lookUpFirst(const QStringList& users)
{
    if (users.isEmpty())
        return;
    for (const QString& user : users)
        m_asked.insert(user);
    // The callback uses this object, and only m_receiver guards it, so this object must live as
    // long as the receiver does.
    KelvoPlatform_KeyringQueue::instance()->find(
        pinyin(), users, m_receiver, [this, users](const QString& found, const QString& password) {
            bool past = false;
            for (const QString& user : users) {
                m_asked.remove(user);
                // The ones after the password found were not read; one
                // written since the question keeps what was written.
                if (past || m_known.contains(user))
                    continue;
                m_known.insert(user);
                if (user == found) {
                    past = true;
                    m_kept.insert(user, password);
                    // A text that came into the map since the question stays; where it differs
                    // from m_kept, the next save() stores it.
                    if (passwords.value(user).isEmpty())
                        passwords.insert(user, password);
                }
            }
            // Runs whether or not a password was found, so the dialog also learns of a lookup that
            // ended empty.
            m_arrived();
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
        // An entry not read says nothing of the keyring while it is empty.
        if (m_known.contains(it.key()) ? password == m_kept.value(it.key()) : password.isEmpty())
            continue;
        // Reached only by entries that differ: a known one whose text is not the one in m_kept, or
        // an unread one that brought its password from the file.
        m_known.insert(it.key());
        if (password.isEmpty()) {
            keyring->remove(pinyin(), it.key());
            m_kept.remove(it.key());
        } else {
            keyring->store(pinyin(), it.key(), password);
            m_kept.insert(it.key(), password);
        }
    }
    // QSaveFile writes to a temporary file that commit() puts in place of the old one. Without
    // commit() the old file stays as it was.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    // It names the user's accounts: the user's alone.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_6);
    out << kVersion << lastUser << autoLoginUser << blanks;
    if (out.status() == QDataStream::Ok)
        file.commit();
}

void KelvoAnalystUi_Login::UserData::passwordChanged(const QString& user, const QString& password)
{
    // Goes straight to the keyring; the map of a dialog that is open at the time does not change.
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
    // The automatic user comes first, then the last one, then the configured one unless this is a
    // visitor run. Only when all are empty does the map decide.
    QString user = autoLoginUser.isEmpty() ? lastUser : autoLoginUser;
    if (user.isEmpty() && !visitor())
        user = runUserName();
    QStringList unread;
    if (user.isEmpty() && !passwords.isEmpty()) {
        // The first user with a remembered password, else the first: the
        // users before a known password are read in order until one has
        // one, and the choice is made again when the answer came.
        user = passwords.firstKey();
        // With a and b unread and c known with a password, a is shown, and a and b are asked for.
        // If neither has one, the next pass finds nothing unread before c and picks c.
        for (auto it = passwords.cbegin(); it != passwords.cend(); ++it) {
            if (!isKnown(it.key())) {
                unread << it.key();
            } else if (!it.value().isEmpty()) {
                if (unread.isEmpty())
                    user = it.key();
                break;
            }
        }
    } else if (!isKnown(user)) {
        unread << user;
    }
    m_ui->UserNameEdit->setText(user);
    m_ui->UserPwdEdit->setText(passwordOf(user));
    m_ui->chk_remember->setChecked(!user.isEmpty() && !passwordOf(user).isEmpty());
    // An unread password leaves the box unticked; the flag keeps prepareLogin() from taking that
    // as a wish to forget it.
    rememberGuessed = !isKnown(user);
    for (const QString& asked : qAsConst(m_asked))
        unread.removeAll(asked);
    lookUpFirst(unread);
}

void KelvoAnalystUi_Login::UserData::setCompleter(QLineEdit* edit)
{
    QStringList users = passwords.keys();
    const QString current = runUserName();
    if (!visitor() && !current.isEmpty() && !users.contains(current))
        users.prepend(current);
    installCompleter(edit, users);
}

void KelvoAnalystUi_Login::UserData::installCompleter(QLineEdit* edit, const QStringList& users)
{
    auto* completer = new QCompleter(users, edit);
    edit->setCompleter(completer);
    // Connected after the edit's own connection: the name is in the edit.
    QObject::connect(completer, QOverload<const QString&>::of(&QCompleter::activated), m_receiver,
                     [this] { m_chosen(); });
}

void KelvoAnalystUi_Login::UserData::addToCompleter(const QString& user)
{
    QLineEdit* edit = m_ui->UserNameEdit;
    // The names are read back from the old model because it can hold one that passwords lacks,
    // such as the configured user setCompleter() put in front.
    QStringList users;
    if (QCompleter* old = edit->completer()) {
        const QAbstractItemModel* model = old->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            users.append(model->index(row, 0).data().toString());
        old->deleteLater();
    }
    if (!users.contains(user))
        users.prepend(user);
    installCompleter(edit, users);
}

void KelvoAnalystUi_Login::UserData::prepareLogin()
{
    if (visitor())
        return;
    const QString user = m_ui->UserNameEdit->text();
    // The automatic user is cleared before the login but set only in commitLogin(), so a failed
    // login makes nobody automatic.
    if (!m_ui->chk_autologin->isChecked())
        autoLoginUser.clear();
    if (!m_ui->chk_remember->isChecked() && !rememberGuessed) {
        // Forgotten before it was read: what the keyring holds goes too.
        if (!isKnown(user))
            KelvoPlatform_KeyringQueue::instance()->remove(pinyin(), user);
        // For an entry not read before, the empty text now equals the missing one in m_kept, so
        // save() queues no second removal.
        m_known.insert(user);
        passwords.insert(user, QString(QLatin1String("")));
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
