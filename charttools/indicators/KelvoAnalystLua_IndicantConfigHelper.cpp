/*
 * Keeps parameter blobs by key in memory, fills them from a file at construction and writes them
 * back after an accepted dialog. startSetting ties it together: the kind picks an agent, the agent
 * makes the dialog, and the dialog reads and then overwrites the key's blob. Callers of blob()
 * hold references into the map, which is why entries are changed in place.
 */
#include "KelvoAnalystLua_IndicantConfigHelper.h"

#include "DirBase.h"
#include "IndicantConfigFile.h"
#include "KelvoAnalystLua_IndicantConfigAgent.h"
#include "KelvoAnalystLua_IndicantConfigDialog.h"
#include "KelvoAnalystUi_IDCBOLLSettingDialog.h"
#include "KelvoAnalystUi_IDCDMASettingDialog.h"
#include "KelvoAnalystUi_IDCMACDSettingDialog.h"
#include "KelvoAnalystUi_IDCMASettingDialog.h"
#include "KelvoAnalystUi_IDCROCSettingDialog.h"
#include "KelvoLogging.h"
#include "WholeFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QFile>

#include <memory>

KelvoAnalystLua_IndicantConfigHelper::KelvoAnalystLua_IndicantConfigHelper()
{
    load();
    // Kinds compare case-sensitively: "kelvo.idcMa" and "kelvo.idcBoll" end
    // in lower case, the others in capitals.
    registerAgent(QStringLiteral("kelvo.idcMa"), new KelvoAnalystUi_IDCMASettingDialog::Agent(0));
    registerAgent(QStringLiteral("kelvo.idcBoll"), new KelvoAnalystUi_IDCBOLLSettingDialog::Agent);
    // Three kinds share the agent class used for "kelvo.idcMa" and differ only in the number
    // passed.
    registerAgent(QStringLiteral("kelvo.idcHMA"), new KelvoAnalystUi_IDCMASettingDialog::Agent(1));
    registerAgent(QStringLiteral("kelvo.idcLMA"), new KelvoAnalystUi_IDCMASettingDialog::Agent(2));
    registerAgent(QStringLiteral("kelvo.idcDMA"), new KelvoAnalystUi_IDCDMASettingDialog::Agent);
    registerAgent(QStringLiteral("kelvo.idcROC"), new KelvoAnalystUi_IDCROCSettingDialog::Agent);
    registerAgent(QStringLiteral("kelvo.idcMACD"), new KelvoAnalystUi_IDCMACDSettingDialog::Agent);
}

KelvoAnalystLua_IndicantConfigHelper::~KelvoAnalystLua_IndicantConfigHelper()
{
    // Registered agents belong to this object.
    qDeleteAll(m_agents);
}

void KelvoAnalystLua_IndicantConfigHelper::load()
{
    // Entries are replaced in place rather than the map swapped, so blobs
    // that streams still refer to stay where they are.
    const QString path = filePath();
    QFile file(path);
    // With no path or no readable file the map is empty, and the loop below then clears every blob
    // held.
    const QMap<int, QByteArray> loaded = !path.isEmpty() && file.open(QIODevice::ReadOnly)
        ? IndicantConfigFile::decode(file.readAll())
        : QMap<int, QByteArray>();
    // Keys the file lacks keep their entry with a null blob. Holding 1 and 2 and loading 2 and 3
    // leaves 1 null, 2 replaced and 3 added, so contains(1) stays true.
    for (auto it = m_blobs.begin(); it != m_blobs.end(); ++it)
        it.value() = loaded.value(it.key());
    for (auto it = loaded.constBegin(); it != loaded.constEnd(); ++it)
        m_blobs[it.key()] = it.value();
}

void KelvoAnalystLua_IndicantConfigHelper::save()
{
    WholeFile::write(filePath(), IndicantConfigFile::encode(m_blobs));
}

QByteArray& KelvoAnalystLua_IndicantConfigHelper::blob(int key)
{
    // Looking up an unknown key inserts an empty blob, unlike contains(), which leaves the map
    // alone.
    return m_blobs[key];
}

bool KelvoAnalystLua_IndicantConfigHelper::contains(int key) const
{
    return m_blobs.contains(key);
}

bool KelvoAnalystLua_IndicantConfigHelper::startSetting(int key, const QString& kind)
{
    qCDebug(lcChartTools) << "KelvoAnalystLua_IndicantConfigHelper::startSetting" << key << kind;
    // value() rather than [], so an unknown kind adds no null agent to the map.
    KelvoAnalystLua_IndicantConfigAgent* agent = m_agents.value(kind, nullptr);
    if (!agent)
        return false;
    std::unique_ptr<KelvoAnalystLua_IndicantConfigDialog> dialog(agent->create());
    if (!dialog)
        return false;
    dialog->setFixedSize(dialog->size());

    // From here the key exists even if the user cancels; an unknown kind has returned before this
    // point.
    QByteArray& target = blob(key);
    {
        // The braces close this buffer before a second one opens on the same bytes.
        QBuffer buffer(&target);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        in.setVersion(QDataStream::Qt_4_6);
        dialog->readParams(in);
    }
    bool ok = false;
    {
        // Written from the first byte over the old ones; nothing is cut off.
        QBuffer buffer(&target);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_6);
        // Writes only on accept, so a cancelled dialog leaves the blob's bytes as they were.
        ok = dialog->execAndWrite(out);
    }
    if (ok)
        save();
    return ok;
}

void KelvoAnalystLua_IndicantConfigHelper::registerAgent(const QString& kind,
                                                         KelvoAnalystLua_IndicantConfigAgent* agent)
{
    // A new kind starts as a null entry, which delete ignores. Registering the same agent again
    // must not delete it, or the map would keep a dangling pointer.
    KelvoAnalystLua_IndicantConfigAgent*& entry = m_agents[kind];
    if (entry != agent)
        delete entry;
    entry = agent;
}

QByteArray& KelvoAnalystLua_IndicantConfigHelper::scratchBlob()
{
    // One blob shared by the whole process and kept outside m_blobs, so save() does not store it.
    static QByteArray blob;
    return blob;
}

QString KelvoAnalystLua_IndicantConfigHelper::filePath()
{
    // An empty result tells load() that there is no file to open.
    return DirBase::path().isEmpty() ? QString() : DirBase::filePath(QStringLiteral("idcconfig.data"));
}
