#pragma once

#include "Singleton.h"

#include <QObject>
#include <QString>

class tMerp;

// The commodity the user works with: the one the quote-table and chart
// scripts selected last. Kept by its market number and code, so it is found
// again in the model of a later login. The script host creates the one
// instance. GUI thread only.
class KelvoAnalyst_FocusMerpHelper : public QObject, public Singleton<KelvoAnalyst_FocusMerpHelper>
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_FocusMerpHelper(QObject* parent = nullptr);

    // Focuses the commodity and signals it, unless it has the focus already
    // (same market number and code); nothing for no commodity.
    void selectMerp(tMerp* merp);
    // The data pool's record of the focused commodity; null when nothing is
    // focused or the current model does not hold it.
    tMerp* currentMerp() const;
    // The focused commodity of the instance, else the data pool's first;
    // null when there is neither.
    static tMerp* currentOrFirstMerp();

signals:
    // The tMerp just focused.
    void signal_MerpSelected(void* merp);

private:
    int m_marketNumber = -1;
    QString m_code;
};
