#pragma once

#include "KelvoAnalystForum_Data.h"
#include "KelvoMessageForumExport.h"

#include <QDialog>
#include <QSet>

class QTreeWidgetItem;
class Ui_KelvoAnalystForum_SettingDialog;

// The choice dialog of a panel: public boards as a list of check boxes, or
// news categories as a tree with tri-state check boxes, offered from the
// last board list or category reply the page saved.
class FORUM_EXPORT KelvoAnalystForum_SettingDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KelvoAnalystForum_SettingDialog(QWidget* parent = nullptr);
    ~KelvoAnalystForum_SettingDialog() override;

    // Runs the dialog; true when a new choice was confirmed, then in
    // mForumList or mNewsList.
    bool chooseIds(bool forum, const QSet<int>& ids);
    // The steps of chooseIds around exec().
    void prepare(bool forum, const QSet<int>& ids);
    void loadChoices();
    void addCategoryItems(const QSet<int>& ids, QTreeWidgetItem* parent);
    bool collectChoices();
    void checkItem(QTreeWidgetItem* item);
    void uncheckItem(QTreeWidgetItem* item);

    QList<ForumBoardPtr> mForumList;
    QList<ForumCategoryPtr> mNewsList;

public slots:
    void slot_ItemChanged(QTreeWidgetItem* item, int column);
    void slot_CheckOkBtnState();

private:
    // The lines under the list: what of the server's list is not offered.
    void showCut(bool cut, int tooDeep, const QString& what);
    void addCategoryItems(const QSet<int>& ids, QTreeWidgetItem* parent, const QSet<int>& path);

    bool mIsForum = true;
    QSet<int> mIds;
    ForumBoardMap mForumMap;
    ForumCategoryMap mNewsMap;
    Ui_KelvoAnalystForum_SettingDialog* ui;
};
