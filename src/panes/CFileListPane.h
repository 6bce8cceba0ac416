// The File List pane: the logs of the Logfiles folder as a tree grouped by
// logger; a double click opens a log, a right click offers Rename and Delete.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class ILogTrash;
class IMessageSink;
class QAction;
class LogFolder;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class CFileListPane : public QWidget {
    Q_OBJECT
public:
    // programFolder (ending with a separator) is read whenever the list is filled.
    explicit CFileListPane(const QString& programFolder, QWidget* parent = nullptr);
    ~CFileListPane() override;

    // Where the pane's messages go (the frame passes the message dialog's
    // sink), and what asks before a log is deleted: an OK/Cancel question
    // with Cancel the default, true only for OK. Until they are set, plain
    // message boxes are used.
    void setMessageSink(IMessageSink* sink);
    void setDeleteConfirmation(std::function<bool(const QString&)> confirm);
    // Where deleted logs go; the desktop's trash unless another is set.
    void setTrash(ILogTrash* trash);

    // Rebuilds the tree from <programFolder>Logfiles/. A missing folder shows
    // like an empty one: the root alone, not expanded.
    void RefreshFileList();

    // Opens the selected item when its text is a log name: emits
    // openLogRequested; otherwise nothing happens.
    void OpenSelectedLog();
    // Applies the context-menu rule to a tree text: true (and remembers it as
    // selectedFileName) when Open, Rename and Delete are to be offered.
    bool PrepareFileMenu(const QString& text);
    // The context menu of the selected item, below it (the Menu key, Shift+F10).
    void ShowMenuForSelected();

    // Rename: asks for the new name with CRenameDlg, then ApplyRename.
    void RenameLog();
    // Checks newName and moves selectedFileName to it; the list is refreshed
    // only after a rename that succeeded. Returns whether it did.
    bool ApplyRename(const QString& newName);
    // Delete: asks "Are you sure to delete the log file …?", moves it to the
    // trash on OK (asking again before deleting it permanently when there is
    // no trash for it) and refreshes the list. The Delete key runs it on the
    // selected log.
    void DeleteLog();

    const QString& selectedFileName() const { return selectedFileName_; }
    QTreeWidget* tree() const { return tree_; }
    QMenu* fileMenu() const { return menu_; }
    // Open in the context menu: enabled when the item's text opens as a log.
    QAction* openAction() const { return openAction_; }

signals:
    // A log of the folder is to become the open log. The frame sets
    // currentLogName and currentLogPath (in the log folder) and loads it.
    void openLogRequested(const QString& fileName);
    // A log of the folder was renamed or deleted (the open log among them,
    // perhaps): the frame keeps the title true.
    void logRenamed(const QString& oldName, const QString& newName);
    void logDeleted(const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LogFolder Folder() const;
    void OnContextMenu(const QPoint& pos);
    void ShowMessage(const QString& text);
    bool ConfirmOkCancel(const QString& text);

    const QString& programFolder_;
    IMessageSink* sink_ = nullptr;
    std::function<bool(const QString&)> confirm_;
    std::unique_ptr<ILogTrash> desktopTrash_;
    ILogTrash* trash_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* openAction_ = nullptr;
    QString selectedFileName_;
};
