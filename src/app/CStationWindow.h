// Logger > Receiving Station...: the station's profile, its Start and Stop,
// and the list of today's loggers, each with its status in large plain words.
#pragma once

#include "archive/ArchiveLocation.h"
#include "station/StationLink.h"
#include "station/StationRunner.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class SystemWatch;

class CStationWindow : public QWidget {
    Q_OBJECT
public:
    // What the station needs of the program around it.
    struct Context {
        QString programFolder;                   // ends with a separator
        std::function<LocationParse()> archive;  // the archive's location, asked at each start
        StationLinkFactory links;                // how a logger is reached
        std::function<QDateTime()> now;          // the computer's clock
    };

    CStationWindow(Context context, QWidget* parent = nullptr);
    ~CStationWindow() override;

    bool running() const { return runner_ != nullptr && !runner_->stopping(); }
    StationRunner* runner() const { return runner_.get(); }
    QTableWidget* table() const { return table_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Starts watching for loggers with the profile shown (kept in the
    // per-user settings); stops: the loggers in hand are finished first.
    void Start();
    void Stop();

signals:
    // running() changed.
    void runningChanged(bool running);

private:
    void ShowRow(int index);
    void ShowJournalOfToday();
    StationProfile ProfileShown() const;
    void ShowProfile(const StationProfile& profile);
    void SetEditable(bool editable);

    Context context_;
    std::unique_ptr<StationRunner> runner_;
    std::unique_ptr<SystemWatch> watch_;
    int journalRows_ = 0;  // rows of earlier runs today, above the runner's

    QCheckBox* pdf_ = nullptr;
    QLineEdit* pdfFolder_ = nullptr;
    QCheckBox* csv_ = nullptr;
    QLineEdit* csvFolder_ = nullptr;
    QCheckBox* setClock_ = nullptr;
    QCheckBox* erase_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* state_ = nullptr;
    QTableWidget* table_ = nullptr;
};
