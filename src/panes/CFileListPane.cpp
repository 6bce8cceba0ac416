// The File List pane: tree of the Logfiles folder, open, rename and delete.
#include "panes/CFileListPane.h"

#include "link/MessageSink.h"
#include "logdata/LogFolder.h"
#include "panes/CRenameDlg.h"

#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// An icon from the program's resources; a missing file gives no image.
QIcon ResourceIcon(const QString& path) { return QFile::exists(path) ? QIcon(path) : QIcon(); }

// A second image is added for the Selected mode only when that resource exists, so a highlighted
// file can show its own picture. Otherwise the normal image serves in every mode.
QIcon FileIcon()
{
    QIcon icon = ResourceIcon(QStringLiteral(":/icons/tree-file.png"));
    const QString selected = QStringLiteral(":/icons/tree-file-selected.png");
    if (QFile::exists(selected))
        icon.addFile(selected, {}, QIcon::Selected);
    return icon;
}

}  // namespace

// desktopTrash_ is declared before trash_, so it is built first and trash_ can point at it.
// programFolder_ is only a reference, so the caller's string must outlive the pane.
CFileListPane::CFileListPane(const QString& programFolder, QWidget* parent)
    : QWidget(parent), programFolder_(programFolder), desktopTrash_(std::make_unique<DesktopTrash>()), trash_(desktopTrash_.get())
{
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    // Long names scroll sideways rather than being cut short.
    tree_->header()->setStretchLastSection(false);
    // Sizing the one column to its contents, with no stretch, lets it grow wider than the
    // viewport, and that is what brings in the horizontal scroll bar.
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree_->setRootIsDecorated(true);
    tree_->setItemsExpandable(true);
    tree_->setIconSize(QSize(16, 16));
    tree_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // With the custom policy, the tree emits customContextMenuRequested instead of showing a menu
    // of its own. OnContextMenu answers it.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The selection stays visible when the tree loses the focus.
    QPalette palette = tree_->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    tree_->setPalette(palette);

    menu_ = new QMenu(QStringLiteral("Operation"), this);
    openAction_ = menu_->addAction(QStringLiteral("Open"));
    // The action works on the name remembered by PrepareFileMenu when the menu was shown. It
    // checks CanOpen again besides the action's enabled state.
    connect(openAction_, &QAction::triggered, this, [this] {
        if (LogFolder::CanOpen(selectedFileName_))
            emit openLogRequested(selectedFileName_);
    });
    menu_->setDefaultAction(openAction_);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Rename")), &QAction::triggered, this, &CFileListPane::RenameLog);
    connect(menu_->addAction(QStringLiteral("Delete")), &QAction::triggered, this, &CFileListPane::DeleteLog);

    // A double click goes through the current item, so items whose text CanOpen refuses do
    // nothing.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelectedLog(); });
    connect(tree_, &QWidget::customContextMenuRequested, this, &CFileListPane::OnContextMenu);
    // Return opens the selected log; Delete deletes it (after the question);
    // the Menu key and Shift+F10 open the context menu of the selected item.
    tree_->installEventFilter(this);
    // The pane passes the keyboard focus on to its tree.
    setFocusProxy(tree_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);

    // The tree is filled once here, so the pane shows the folder as soon as it exists.
    RefreshFileList();
}

CFileListPane::~CFileListPane() = default;

void CFileListPane::setMessageSink(IMessageSink* sink) { sink_ = sink; }

void CFileListPane::setDeleteConfirmation(std::function<bool(const QString&)> confirm)
{
    confirm_ = std::move(confirm);
}

void CFileListPane::setTrash(ILogTrash* trash) { trash_ = trash ? trash : desktopTrash_.get(); }

LogFolder CFileListPane::Folder() const
{
    return LogFolder(LogFolderPath(programFolder_));
}

void CFileListPane::RefreshFileList()
{
    // clear() deletes every item, so the current item and selection are lost, and no item pointer
    // survives a refresh.
    tree_->clear();
    auto* root = new QTreeWidgetItem(tree_, {QStringLiteral("Logger Files")});
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    root->setIcon(0, ResourceIcon(QStringLiteral(":/icons/tree-root.png")));

    const QIcon groupIcon = ResourceIcon(QStringLiteral(":/icons/tree-group.png"));
    const QIcon fileIcon = FileIcon();
    // Start-up settles the program folder before any pane exists; without
    // one there is no log folder to list (and no guess at one).
    const QList<LogFileGroup> groups = programFolder_.isEmpty() ? QList<LogFileGroup>{} : Folder().List();
    for (const LogFileGroup& group : groups) {
        auto* groupItem = new QTreeWidgetItem(root, {group.name});
        groupItem->setIcon(0, groupIcon);
        for (const QString& file : group.files) {
            auto* fileItem = new QTreeWidgetItem(groupItem, {file});
            fileItem->setIcon(0, fileIcon);
        }
        groupItem->setExpanded(true);
    }
    // The root is expanded only when at least one group exists. With none, it stands alone,
    // collapsed.
    root->setExpanded(!groups.isEmpty());
}

void CFileListPane::OpenSelectedLog()
{
    const QTreeWidgetItem* item = tree_->currentItem();
    if (!item)
        return;
    const QString text = item->text(0);
    if (LogFolder::CanOpen(text))
        emit openLogRequested(text);
}

bool CFileListPane::PrepareFileMenu(const QString& text)
{
    // selectedFileName_ changes only when the rule accepts the text. A refused item leaves the
    // previous name in place.
    if (!LogFolder::OffersFileMenu(text))
        return false;
    selectedFileName_ = text;
    return true;
}

void CFileListPane::OnContextMenu(const QPoint& pos)
{
    // A right click on empty space falls back to the current item. With neither, no menu opens.
    const QTreeWidgetItem* item = tree_->itemAt(pos);
    if (!item)
        item = tree_->currentItem();
    if (item && PrepareFileMenu(item->text(0))) {
        // When the text offers Rename and Delete but cannot be opened, Open is shown disabled, not
        // hidden.
        openAction_->setEnabled(LogFolder::CanOpen(selectedFileName_));
        // popup() does not block. The chosen entry runs later, through its triggered connection.
        menu_->popup(tree_->viewport()->mapToGlobal(pos));
    }
}

void CFileListPane::ShowMenuForSelected()
{
    const QTreeWidgetItem* item = tree_->currentItem();
    if (!item || !PrepareFileMenu(item->text(0)))
        return;
    openAction_->setEnabled(LogFolder::CanOpen(selectedFileName_));
    // Below the item's text, where the keyboard user is looking.
    const QRect rect = tree_->visualItemRect(item);
    // The 16-pixel offset matches the icon size set above, so the menu starts near the item's
    // text.
    menu_->popup(tree_->viewport()->mapToGlobal(QPoint(rect.left() + 16, rect.bottom())));
}

bool CFileListPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad keys carry KeypadModifier. Removing it lets the keypad Enter count as unmodified.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            OpenSelectedLog();
            return true;
        }
        if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            if (const QTreeWidgetItem* item = tree_->currentItem(); item && PrepareFileMenu(item->text(0)))
                DeleteLog();
            // Delete is consumed even when no log is selected, so the tree never handles it
            // itself.
            return true;
        }
        if ((key->key() == Qt::Key_Menu && mods == Qt::NoModifier)
            || (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
            ShowMenuForSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFileListPane::RenameLog()
{
    CRenameDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The rename applies to selectedFileName_, the name PrepareFileMenu stored when the menu was
    // prepared.
    ApplyRename(dlg.newName());
}

bool CFileListPane::ApplyRename(const QString& newName)
{
    // The name is checked before any file is touched. A refused name shows a message, and the tree
    // is not refreshed.
    if (!LogFolder::IsValidNewName(newName)) {
        ShowMessage(QStringLiteral("Invalid new file name."));
        return false;
    }
    const LogFileResult result = Folder().Rename(selectedFileName_, newName);
    if (!result.ok) {
        ShowMessage(result.message);
        return false;
    }
    // The tree is refreshed before logRenamed is emitted, so receivers already see the new name
    // listed.
    RefreshFileList();
    emit logRenamed(selectedFileName_, newName);
    return true;
}

void CFileListPane::DeleteLog()
{
    // The question goes in as a callback, so Delete can ask once or twice. Routing it through
    // ConfirmOkCancel lets an injected confirm_ answer every question.
    const LogDeleteResult result =
        Folder().Delete(selectedFileName_, *trash_, [this](const QString& text) { return ConfirmOkCancel(text); });
    // Kept means nothing was removed, so there is nothing to refresh and nothing to report.
    if (result.kind == LogDeleteResult::Kept)
        return;
    // Every other outcome refreshes the tree, failures included. Only a result that reports the
    // file gone emits logDeleted; any other shows its message.
    RefreshFileList();
    if (result.gone())
        emit logDeleted(selectedFileName_);
    else
        ShowMessage(result.message);
}

void CFileListPane::ShowMessage(const QString& text)
{
    // When a sink is set, it takes the message and no box is shown.
    if (sink_) {
        sink_->ShowMessage(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tessaview U Messages"), text, QMessageBox::Ok, this);
    box.exec();
}

bool CFileListPane::ConfirmOkCancel(const QString& text)
{
    if (confirm_)
        return confirm_(text);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tessaview U Messages"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    // With Cancel as the default, Enter alone never confirms a deletion.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}
