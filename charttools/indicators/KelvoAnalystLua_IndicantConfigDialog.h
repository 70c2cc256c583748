#pragma once

#include <QDialog>

class QDataStream;

// The setting dialog of one indicator kind: it shows the fields of a
// parameter blob and writes them back when the user accepts. The dialogs
// keep the system's own frame and title bar.
class KelvoAnalystLua_IndicantConfigDialog : public QDialog
{
    Q_OBJECT

public:
    // The window flags are Qt::Dialog | Qt::WindowCloseButtonHint whatever
    // `flags` says.
    explicit KelvoAnalystLua_IndicantConfigDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Runs the dialog modally; when the user accepts, writes the fields to
    // `out` and returns true, otherwise writes nothing and returns false.
    virtual bool execAndWrite(QDataStream& out);
    // Fills the fields from `in`, in the kind's blob layout.
    virtual void readParams(QDataStream& in) = 0;
    // Writes the fields to `out` in that layout.
    virtual void writeParams(QDataStream& out) const = 0;

protected slots:
    // Shows what the scripts last wrote into the store's scratch blob.
    void slot_SetDefault();
};
