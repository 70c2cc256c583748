#pragma once

#include "KelvoAnalystUi_MainWindow.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QVariant>

// The dispatcher's back-navigation history: at most 30 (func, para) entries,
// oldest first. Functions that open no page (update, web address, panels,
// trade, the first web action) never enter it, and neither does a repeat of
// the newest entry's function, except a quote-table page other than the one
// the quote table shows.
class KelvoAnalystUi_MainWindow::ReturnHelpper : public QObject
{
public:
    struct Entry
    {
        int func;
        QVariant para;
    };

    static const int kMaxEntries = 30;

    explicit ReturnHelpper(KelvoAnalystUi_MainWindow* window);

    // The history step of a dispatch; true when the call is finished. Back
    // (FUNC_RETURN) drops the newest entry and puts the one before it into
    // func and para, to be run again without being recorded; with fewer than
    // two entries it finishes the call. Anything else is appended when
    // shouldRecord says so.
    bool record(int& func, QVariant& para);
    bool shouldRecord(int func, const QVariant& para) const;
    void clear() { m_entries.clear(); }

    const QList<Entry>& entries() const { return m_entries; }

private:
    KelvoAnalystUi_MainWindow* m_window;
    QList<Entry> m_entries;
    const QSet<int> m_neverRecorded;
};
