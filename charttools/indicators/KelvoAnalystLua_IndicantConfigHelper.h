#pragma once

#include "Singleton.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class KelvoAnalystLua_IndicantConfigAgent;

// The indicator parameter store: opaque parameter blobs under integer keys
// that the chart scripts choose, saved together in "idcconfig.data" of the
// per-user data folder, and the setting dialogs of the indicator kinds. The
// script host creates it before the start scripts run and deletes it before
// the interpreter closes. GUI thread only.
class KelvoAnalystLua_IndicantConfigHelper : public Singleton<KelvoAnalystLua_IndicantConfigHelper>
{
public:
    // Loads the file.
    KelvoAnalystLua_IndicantConfigHelper();
    // Deletes the agents; does not save.
    ~KelvoAnalystLua_IndicantConfigHelper();

    // Replaces the blobs with the file's; a missing, damaged or foreign file
    // leaves the store empty.
    void load();
    // Writes every blob to the file, whole; a failure leaves the old file.
    void save();

    // The blob under `key`, a null blob entered first when there is none.
    // Entries are never removed, so the reference stays valid for the
    // store's life (open streams keep it).
    QByteArray& blob(int key);
    bool contains(int key) const;

    // Runs the kind's setting dialog on the key's blob; true when the user
    // accepted (the blob was rewritten from its first byte and the store
    // saved), false when cancelled or the kind has no agent.
    bool startSetting(int key, const QString& kind);

    // The agent that makes the kind's dialog; the store owns it and deletes
    // an agent it replaces.
    void registerAgent(const QString& kind, KelvoAnalystLua_IndicantConfigAgent* agent);

    // The one blob that streams opened with a negative key share and the
    // dialogs' default buttons read; never stored or saved.
    static QByteArray& scratchBlob();

    // "idcconfig.data" in the per-user data folder; empty while the folder
    // is not known.
    static QString filePath();

private:
    Q_DISABLE_COPY(KelvoAnalystLua_IndicantConfigHelper)

    // Never copied: streams hold references into its entries.
    QMap<int, QByteArray> m_blobs;
    QMap<QString, KelvoAnalystLua_IndicantConfigAgent*> m_agents;
};
