// The compare window: the overlay chart of several loggers, what was said
// about them, and the exports and the mapping report.
#pragma once

#include "compare/CompareSession.h"

#include <QMainWindow>

#include <memory>

class CCompareView;
class IUserDialogs;
class QAction;
class QLabel;
class QPlainTextEdit;

class CCompareWindow : public QMainWindow {
    Q_OBJECT
public:
    // Every message and file choice goes through dialogs.
    CCompareWindow(std::unique_ptr<CompareSession> session, IUserDialogs& dialogs, QWidget* parent = nullptr);
    ~CCompareWindow() override;

    CompareSession& session() const { return *session_; }
    CCompareView* view() const { return view_; }
    QPlainTextEdit* notes() const { return notes_; }

    enum Command { SavePng, SavePdf, SaveCsv, MappingReport, OriginalView, Close };
    QAction* action(Command command) const { return actions_[command]; }

    // The commands, as their menu entries run them.
    void ExportPng();
    void ExportPdf();
    void ExportCsv();
    void ExportMappingReport();
    void ShowOriginalView();
    void ZoomTo(qint64 from, qint64 to);

private:
    // The chart, the notes, the title and the status after the comparison changed.
    void Refresh();
    // The path chosen for an export with this filter; empty for cancel.
    QString Choose(const QString& filter);
    void Saved(const QString& what, const QString& path);

    std::unique_ptr<CompareSession> session_;
    IUserDialogs& dialogs_;
    CCompareView* view_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QLabel* status_ = nullptr;
    QAction* actions_[Close + 1] = {};
    QString exportFolder_;
};
