// The "Compare Loggers" dialog: which logs or loggers of the archive to
// compare, over which days, which channel kind, and optionally limits for all
// of them.
#pragma once

#include "archive/Archive.h"
#include "compare/Comparison.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;

// What the dialog asks for: the files, the loggers of the archive and the
// comparison's options (the limits, when given, apply to every logger;
// otherwise each logger's own alarm limits are used).
struct CompareRequest {
    QStringList paths;
    QList<QByteArray> loggers;  // identities of loggers of the archive
    CompareOptions options;
};

class CCompareDlg : public QDialog {
    Q_OBJECT
public:
    // logFolder: the Logfiles folder, whose logs are listed to tick.
    explicit CCompareDlg(const QString& logFolder, QWidget* parent = nullptr);

    // The request, once OK was accepted (keptLimits is left for the caller).
    const CompareRequest& request() const { return request_; }

    // Adds files to the list, ticked (what "Add Files..." does after its dialog).
    void AddFiles(const QStringList& paths);
    // Ticks the listed file of that name or path; false when it is not listed.
    bool Tick(const QString& nameOrPath, bool ticked = true);
    QStringList tickedPaths() const;

    // Lists the archive's loggers to tick beside the files, under the
    // archive's location as shown; a problem (the archive cannot be read)
    // is shown instead when not empty.
    void SetArchiveLoggers(const QString& locationText, const QList<ArchivedLogger>& loggers,
                           const QString& problem = QString());
    // Ticks the archive's logger of that identity; false when it is not listed.
    bool TickLogger(const QByteArray& loggerId, bool ticked = true);
    QList<QByteArray> tickedLoggers() const;

    QListWidget* fileList() const { return files_; }
    QListWidget* loggerList() const { return loggers_; }
    QLabel* archiveLabel() const { return archiveLabel_; }
    QCheckBox* wholeLogs() const { return wholeLogs_; }
    QDateEdit* fromEdit() const { return from_; }
    QDateEdit* toEdit() const { return to_; }
    QComboBox* kindBox() const { return kind_; }
    QLineEdit* lowEdit() const { return low_; }
    QLineEdit* highEdit() const { return high_; }

    // Where a refused entry is reported; a warning box when unset.
    std::function<void(const QString&)> messageSink;
    // Chooses more files for "Add Files..."; the file dialog when unset.
    std::function<QStringList()> chooseFiles;

public slots:
    void accept() override;

private:
    void Refuse(const QString& text, QWidget* field);

    QListWidget* files_ = nullptr;
    QLabel* archiveLabel_ = nullptr;
    QListWidget* loggers_ = nullptr;
    QCheckBox* wholeLogs_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLineEdit* low_ = nullptr;
    QLineEdit* high_ = nullptr;
    QString folder_;
    CompareRequest request_;
};
