/*
 * Lets the user tick public boards or news categories and hands back the ticked ones. chooseIds
 * runs prepare, exec and collectChoices in that order: prepare stores the ids chosen so far and
 * fills the list or the tree from them, the slots keep the marks and the OK button in step while
 * the dialog is open, and collectChoices turns the marks back into boards or categories. List and
 * tree items carry their id in Qt::UserRole; mForumMap and mNewsMap, filled while loading, resolve
 * it afterwards.
 */
#include "KelvoAnalystForum_SettingDialog.h"

#include "KelvoAnalystForum_ChoiceBox.h"
#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "Ui_KelvoAnalystForum_SettingDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QQueue>
#include <QStringList>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

// Walks breadth-first from the top-level items, so a parent comes before its children. The
// pointers stay the tree's and are good only while its items live.
QList<QTreeWidgetItem*> allItems(QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> items;
    QQueue<QTreeWidgetItem*> queue;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        queue.enqueue(tree->topLevelItem(i));
    while (!queue.isEmpty()) {
        QTreeWidgetItem* item = queue.dequeue();
        items.append(item);
        for (int i = 0; i < item->childCount(); ++i)
            queue.enqueue(item->child(i));
    }
    return items;
}

// Each setCheckState that changes an item emits itemChanged and comes back to slot_ItemChanged,
// whose flag keeps this walk from starting further ones.
void setSubtree(QTreeWidgetItem* item, Qt::CheckState state)
{
    QQueue<QTreeWidgetItem*> queue;
    queue.enqueue(item);
    while (!queue.isEmpty()) {
        QTreeWidgetItem* next = queue.dequeue();
        next->setCheckState(0, state);
        for (int i = 0; i < next->childCount(); ++i)
            queue.enqueue(next->child(i));
    }
}

} // namespace

KelvoAnalystForum_SettingDialog::KelvoAnalystForum_SettingDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_KelvoAnalystForum_SettingDialog)
{
    ui->setupUi(this);
    // Qt calls slots in the order they were connected: slot_ItemChanged settles parents and
    // children first, then slot_CheckOkBtnState judges the settled tree.
    connect(ui->treeWidget, &QTreeWidget::itemChanged, this, &KelvoAnalystForum_SettingDialog::slot_ItemChanged);
    connect(ui->treeWidget, &QTreeWidget::itemChanged, this, &KelvoAnalystForum_SettingDialog::slot_CheckOkBtnState);
    setStyleSheet(gbkStyleSheet(QStringLiteral(":/res/selfbtn.qss")));
    new KelvoAnalystUi_HelperSelfDialog(this);
}

KelvoAnalystForum_SettingDialog::~KelvoAnalystForum_SettingDialog()
{
    delete ui;
}

// False means cancelled or, from collectChoices, nothing to take over, so the caller keeps its old
// choice in both cases.
bool KelvoAnalystForum_SettingDialog::chooseIds(bool forum, const QSet<int>& ids)
{
    prepare(forum, ids);
    if (exec() != QDialog::Accepted)
        return false;
    return collectChoices();
}

void KelvoAnalystForum_SettingDialog::prepare(bool forum, const QSet<int>& ids)
{
    // Both members must be set before loadChoices, which picks the page by mIsForum and ticks by
    // mIds.
    mIsForum = forum;
    mIds = ids;
    loadChoices();
}

void KelvoAnalystForum_SettingDialog::loadChoices()
{
    ui->stackedWidget->setCurrentWidget(mIsForum ? ui->p_forumsetting : ui->p_newssetting);
    const KelvoAnalystForum_Data* data = KelvoAnalystForum_Data::instance;
    if (mIsForum) {
        // What the page read; the stored reply only when it read none.
        ForumBoardMap publicBoards;
        bool cut = false;
        int tooDeep = 0;
        if (!data || !data->lastBoards(&publicBoards, &cut, &tooDeep)) {
            ForumBoardMap privateBoards;
            if (!KelvoAnalystForum_Data::parseBoards(KelvoAnalystForum_Data::readValue(QStringLiteral("forumvalue.data")),
                                                     publicBoards, privateBoards, &cut, &tooDeep))
                return;
        }
        showCut(cut, tooDeep, QStringLiteral("板块"));
        // collectChoices looks boards up by id, so it gets the map as read; toDisplayOrder changes
        // a copy that serves for the order of the rows.
        mForumMap = publicBoards;
        ForumBoardMap byOrder = publicBoards;
        KelvoAnalystForum_Data::toDisplayOrder(byOrder);
        ui->listWidget->clear();
        for (const ForumBoardPtr& board : qAsConst(byOrder)) {
            auto* item = new QListWidgetItem(ui->listWidget);
            item->setData(Qt::UserRole, board->id);
            auto* box = new KelvoAnalystForum_ChoiceBox(board->name);
            box->setObjectName(QStringLiteral("ObjSetModeCheckBox"));
            box->setChecked(mIds.contains(board->id));
            // A user's click emits clicked, setChecked does not, so filling the list leaves the OK
            // button as it is.
            connect(box, &QCheckBox::clicked, this, &KelvoAnalystForum_SettingDialog::slot_CheckOkBtnState);
            ui->listWidget->setItemWidget(item, box);
        }
        return;
    }
    ForumCategoryMap categories;
    QSet<int> topLevel;
    bool cut = false;
    int tooDeep = 0;
    if (!data || !data->lastCategories(&categories, &topLevel, &cut, &tooDeep)) {
        if (!KelvoAnalystForum_Data::parseCategories(KelvoAnalystForum_Data::readValue(QStringLiteral("newsvalue.data")),
                                                     categories, &topLevel, &cut, &tooDeep))
            return;
    }
    showCut(cut, tooDeep, QStringLiteral("分类"));
    mNewsMap = categories;
    addCategoryItems(topLevel, nullptr);
}

// With cut false, tooDeep 3 and "分类" the label reads "3个分类嵌套过深,未列出". When both cases apply they
// take a line each; when neither does, the label is hidden.
void KelvoAnalystForum_SettingDialog::showCut(bool cut, int tooDeep, const QString& what)
{
    QStringList lines;
    if (cut)
        lines << QStringLiteral("%1过多,只列出了前%2个").arg(what).arg(KelvoAnalystForum_Data::kMaxRecords);
    if (tooDeep > 0)
        lines << QStringLiteral("%1个%2嵌套过深,未列出").arg(tooDeep).arg(what);
    ui->lab_cut->setText(lines.join(QLatin1Char('\n')));
    ui->lab_cut->setVisible(!lines.isEmpty());
}

void KelvoAnalystForum_SettingDialog::addCategoryItems(const QSet<int>& ids, QTreeWidgetItem* parent)
{
    addCategoryItems(ids, parent, QSet<int>());
}

// path holds the ids from the top down to parent, copied for each branch. If 1 has child 2 and 2
// has child 1, the tree stops at 1 > 2, yet a category may still stand under two different
// parents.
void KelvoAnalystForum_SettingDialog::addCategoryItems(const QSet<int>& ids, QTreeWidgetItem* parent,
                                                       const QSet<int>& path)
{
    for (int id : ids) {
        // A category already on the way down would start the tree again.
        if (!mNewsMap.contains(id) || path.contains(id))
            continue;
        const ForumCategoryPtr category = mNewsMap.value(id);
        QTreeWidgetItem* item =
            parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui->treeWidget);
        // The item already belongs to the tree, so these setters emit itemChanged and the marks
        // above it are worked out anew. A category that gets child items therefore ends with the
        // mark its children give it, even if mIds says otherwise.
        item->setData(0, Qt::UserRole, id);
        item->setText(0, category->title);
        item->setCheckState(0, mIds.contains(id) ? Qt::Checked : Qt::Unchecked);
        if (parent && item->checkState(0) == Qt::Checked)
            parent->setExpanded(true);
        if (!category->children.isEmpty()) {
            QSet<int> below = path;
            below.insert(id);
            addCategoryItems(category->children, item, below);
        }
    }
}

void KelvoAnalystForum_SettingDialog::slot_ItemChanged(QTreeWidgetItem* item, int column)
{
    // The propagation's own changes come back here.
    static bool propagating = false;
    if (column != 0 || propagating)
        return;
    // The flag must be set before the first mark is changed and cleared after the last, or each
    // change below would start its own propagation.
    propagating = true;
    if (item->checkState(0) == Qt::Checked)
        checkItem(item);
    else
        uncheckItem(item);
    propagating = false;
}

// Goes up before it goes down: item counts as checked by identity, and each higher level reads the
// mark just written one level below. With siblings B and C under A, checking B makes A checked if
// C is checked, else partially checked.
void KelvoAnalystForum_SettingDialog::checkItem(QTreeWidgetItem* item)
{
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) {
        bool all = true;
        for (int i = 0; i < up->childCount() && all; ++i)
            all = up->child(i) == item || up->child(i)->checkState(0) == Qt::Checked;
        up->setCheckState(0, all ? Qt::Checked : Qt::PartiallyChecked);
    }
    setSubtree(item, Qt::Checked);
}

// Mirror of checkItem, except that a partially checked sibling also counts as something left.
// Unchecking B leaves A partially checked while C has any mark, and unchecked otherwise.
void KelvoAnalystForum_SettingDialog::uncheckItem(QTreeWidgetItem* item)
{
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) {
        bool any = false;
        for (int i = 0; i < up->childCount() && !any; ++i)
            any = up->child(i) != item && up->child(i)->checkState(0) != Qt::Unchecked;
        up->setCheckState(0, any ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    setSubtree(item, Qt::Unchecked);
}

void KelvoAnalystForum_SettingDialog::slot_CheckOkBtnState()
{
    bool any = false;
    if (ui->stackedWidget->currentWidget() == ui->p_newssetting) {
        const QList<QTreeWidgetItem*> items = allItems(ui->treeWidget);
        for (const QTreeWidgetItem* item : items)
            any = any || item->checkState(0) != Qt::Unchecked;
        // An empty tree can still be confirmed, whereas an empty board list disables the button
        // below.
        ui->btn_ok->setEnabled(any || items.isEmpty());
        return;
    }
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        const auto* box = qobject_cast<QCheckBox*>(ui->listWidget->itemWidget(ui->listWidget->item(row)));
        any = any || (box && box->isChecked());
    }
    ui->btn_ok->setEnabled(any);
}

// Boards come out in row order, and an unchanged board choice still returns true; for news an
// unchanged choice returns false.
bool KelvoAnalystForum_SettingDialog::collectChoices()
{
    if (mIsForum) {
        mForumList.clear();
        for (int row = 0; row < ui->listWidget->count(); ++row) {
            QListWidgetItem* item = ui->listWidget->item(row);
            const int id = item->data(Qt::UserRole).toInt();
            const auto* box = qobject_cast<QCheckBox*>(ui->listWidget->itemWidget(item));
            if (mForumMap.contains(id) && box && box->isChecked())
                mForumList.append(mForumMap.value(id));
        }
        return !mForumList.isEmpty();
    }
    // Only leaves count, since a parent's mark merely sums up its children. Being a set, it takes
    // a category that stands in two branches once.
    QSet<int> leaves;
    for (const QTreeWidgetItem* item : allItems(ui->treeWidget)) {
        if (item->childCount() == 0 && item->checkState(0) == Qt::Checked)
            leaves.insert(item->data(0, Qt::UserRole).toInt());
    }
    // With mIds {3, 5} and leaves 3 and 5 checked there is nothing new; with only 3 checked,
    // mNewsList gets category 3.
    if (leaves == mIds)
        return false;
    mNewsList.clear();
    for (int id : qAsConst(leaves)) {
        if (mNewsMap.contains(id))
            mNewsList.append(mNewsMap.value(id));
    }
    return !mNewsList.isEmpty();
}
