#pragma once

#include "KelvoMessageSystemExport.h"
#include "tSetting.h"

#include <QList>
#include <QSharedPointer>
#include <QWidget>

class ItemGetter;
class KelvoMessageForm;
class KelvoMessageWidgetItem;
class QButtonGroup;
class QProgressIndicator;
class Ui_KelvoMessageWidget;

// One channel of the message page: its title button and a scrollable list
// of its messages, newest first, closed by "更多", which loads older ones.
// Owns the channel's fetcher and turns its lists into rows.
class MESSAGE_EXPORT KelvoMessageWidget : public QWidget
{
    Q_OBJECT

public:
    KelvoMessageWidget(const QSharedPointer<tSetting>& setting, KelvoMessageForm* form);
    ~KelvoMessageWidget() override;

    // The checked row; else the row of the highest id held; else null.
    KelvoMessageWidgetItem* getCurBtn() const;

    QSharedPointer<tSetting> setting() const { return m_setting; }
    ItemGetter* getter() const { return m_getter; }
    KelvoMessageForm* form() const { return m_form; }
    bool isCollapsed() const { return m_collapsed; }
    QButtonGroup* buttonGroup();

public slots:
    void on_btn_new_clicked();
    void slot_NewListItem(QList<int> lst);
    void slot_GetListDone(bool ok);
    void on_mtitle_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCollapsed(bool collapsed);
    void showName();
    // What "更多" says after a list page failed.
    QString failedListText() const;

    Ui_KelvoMessageWidget* m_ui;
    QSharedPointer<tSetting> m_setting;
    ItemGetter* m_getter;
    KelvoMessageForm* m_form;
    bool m_collapsed = false;
    QButtonGroup* m_buttonGroup = nullptr;
    QProgressIndicator* m_spinner = nullptr;
};
