// The four docking panes along the left edge of the main window (and the
// Summary pane beside them): their docks, their windows made on first show,
// which one is current, and the keyboard focus cycling through them.
#pragma once

#include "app/Commands.h"
#include "app/ReportPrinter.h"

#include <QHash>
#include <QObject>

class LogDocument;
class OpenLogLimits;
struct LoggerConfig;
class CPropertiesPane;
class QDockWidget;
class QMainWindow;
class QWidget;

class PaneManager : public QObject, public IReportPanes {
    Q_OBJECT
public:
    // Makes the docks in window; only the File List pane shows at first. The
    // panes show the open log (document) and its limits, read only, the
    // logs of programFolder and the logger's setup (config).
    PaneManager(QMainWindow& window, const LogDocument& document, const OpenLogLimits& limits,
                const QString& programFolder, LoggerConfig& config);

    // Panes: 1 File List, 2 Setup, 3 Data List, 4 Query, 5 Summary, 6 Archive (pane::Code).
    void ShowOnlyPane(pane::Code paneCode);
    // IReportPanes: shows the pane named by currentPane again, leaving the
    // others as they are; closes every pane.
    void RestoreCurrentPane() override;
    void CloseAllPanes() override;
    pane::Code currentPane() const { return currentPane_; }

    // Whether the pane with the given title id (pane::Id) is open.
    bool IsPaneOpen(pane::Id paneId) const;
    QDockWidget* paneDock(pane::Id paneId) const;
    // The window shown in a pane, or nullptr before it was first shown.
    QWidget* paneWindow(pane::Id paneId) const;
    // Makes the pane's window the first time it is needed (announced by
    // paneAttached); returns it.
    QWidget* AttachPaneWindow(pane::Id paneId);
    // The setup pane, made when it is first needed.
    CPropertiesPane* setupPane();

    // The File List reads its folder again; the Summary analyses the shown
    // records again (each only once its window exists).
    void RefreshFileList();
    void RefreshSummary();

    // Moves the keyboard focus to the next or previous open pane or to last
    // (the view), in the order they stand on screen.
    void FocusNextPane(bool forward, QWidget* last);

signals:
    // A pane's window was just made; the frame connects its requests.
    void paneAttached(pane::Id paneId, QWidget* window);

private:
    void ShowPane(pane::Id paneId);
    // The Data List dock grows to show every column of its table.
    void FitDataList();
    void FitSummary();
    void FitArchive();

    QMainWindow& window_;
    const LogDocument& document_;
    const OpenLogLimits& limits_;
    const QString& programFolder_;
    LoggerConfig& config_;
    QHash<int, QDockWidget*> docks_;
    pane::Code currentPane_ = pane::FileList;
};
