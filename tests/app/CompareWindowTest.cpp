// The compare window of the program: View > Compare..., the overlay chart
// with its read-out, zoom and Original View, and the exports and the mapping
// report through the window's dialogs.
#include "AppTestEnv.h"

#include "support/CompareFixtures.h"
#include "app/CCompareDlg.h"
#include "app/CCompareView.h"
#include "app/CCompareWindow.h"
#include "app/Commands.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

using namespace apptest;

namespace {

class CompareWindowTest : public StartedApp {
protected:
    // Three loggers in the log folder, a record a minute from 10:00 on
    // 2024-03-11 (A: 4.0, 4.5, …; B in F; C only from 10:30), and a damaged log.
    void WriteLogs()
    {
        ASSERT_TRUE(comparetest::WriteLog(logPath("POS-A_20240311_1059.logu"), "AAAAAAAAA1", "POS-A", "20240311100000",
                                          60, 60, [](int, uint32_t i) { return 4.0 + 0.05 * i; }));
        ASSERT_TRUE(comparetest::WriteLog(logPath("POS-B_20240311_1059.logu"), "BBBBBBBBB2", "POS-B", "20240311100000",
                                          60, 60, [](int, uint32_t i) { return 41.0 + 0.1 * (i % 5); }, 1, false));
        ASSERT_TRUE(comparetest::WriteLog(logPath("POS-C_20240311_1059.logu"), "CCCCCCCCC3", "POS-C", "20240311103000",
                                          60, 30, [](int, uint32_t) { return 6.5; }));
        QFile damaged(logPath("POS-D_20240311_1059.logu"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("short");
    }

    CCompareWindow* OpenAll()
    {
        CompareRequest request;
        for (const char* name : {"POS-A_20240311_1059.logu", "POS-B_20240311_1059.logu", "POS-C_20240311_1059.logu",
                                 "POS-D_20240311_1059.logu"})
            request.paths << logPath(QString::fromLatin1(name));
        request.options.limits = comparetest::Limits(2, 6);
        CCompareWindow* window = frame->ShowComparison(request);
        if (window) {
            window->resize(1100, 700);
            QCoreApplication::processEvents();
            window->view()->repaint();
        }
        return window;
    }
};

}  // namespace

// The command needs no open log: the dialog lists the log folder's logs to
// tick, and OK opens the window of those ticked.
TEST_F(CompareWindowTest, CompareCommandOpensTheWindowOfTheTickedLogs)
{
    Start();
    WriteLogs();
    ASSERT_TRUE(frame->commandBars().action(cmd::Compare)->isEnabled());
    guitest::WhenOpen<CCompareDlg>([&](CCompareDlg* dialog) {
        EXPECT_EQ(dialog->fileList()->count(), 4);
        EXPECT_TRUE(dialog->Tick(QStringLiteral("POS-A_20240311_1059.logu")));
        EXPECT_TRUE(dialog->Tick(QStringLiteral("POS-C_20240311_1059.logu")));
        dialog->accept();
    });
    frame->OnCommand(cmd::Compare);
    CCompareWindow* window = frame->findChild<CCompareWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->session().comparison().loggers.size(), 2u);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Compare: Temperature of 2 loggers"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    window->close();
}

// The dialog refuses what it cannot use, naming the field, and stays open.
TEST_F(CompareWindowTest, DialogRefusesBadEntries)
{
    Start();
    WriteLogs();
    CCompareDlg dialog(LogFolderPath(homePath()));
    dialog.messageSink = [&](const QString& text) { messages << text; };
    dialog.accept();
    dialog.Tick(QStringLiteral("POS-A_20240311_1059.logu"));
    dialog.lowEdit()->setText(QStringLiteral("2,5"));
    dialog.accept();
    dialog.lowEdit()->setText(QStringLiteral("9"));
    dialog.highEdit()->setText(QStringLiteral("8"));
    dialog.accept();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Tick at least one log to compare."),
                                     QStringLiteral("The low limit is not a number (use '.' as the point)."),
                                     QStringLiteral("The low limit must be below the high limit.")}));
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));

    dialog.highEdit()->setText(QString());
    dialog.kindBox()->setCurrentIndex(1);
    dialog.wholeLogs()->setChecked(false);
    dialog.fromEdit()->setDate(QDate(2024, 3, 11));
    dialog.toEdit()->setDate(QDate(2024, 3, 12));
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    const CompareRequest& r = dialog.request();
    EXPECT_EQ(r.paths, QStringList{logPath(QStringLiteral("POS-A_20240311_1059.logu"))});
    EXPECT_EQ(r.options.kind, 1);
    EXPECT_EQ(*r.options.from, comparetest::At("00:00:00"));
    EXPECT_EQ(*r.options.to, comparetest::At("00:00:00") + 2 * 86400 - 1);
    EXPECT_EQ(*r.options.limits->low, 9.0);
    EXPECT_FALSE(r.options.limits->high.has_value());
}

// The damaged log is named in the window's notes with the conversion of B;
// the others are drawn.
TEST_F(CompareWindowTest, NotesNameWhatWasLeftOutOrConverted)
{
    Start();
    WriteLogs();
    CCompareWindow* window = OpenAll();
    ASSERT_NE(window, nullptr);
    const QString notes = window->notes()->toPlainText();
    EXPECT_TRUE(notes.contains(
        QStringLiteral("The log file %1 is damaged").arg(logPath(QStringLiteral("POS-D_20240311_1059.logu")))))
        << notes.toStdString();
    EXPECT_TRUE(notes.contains(QStringLiteral("POS-B (BBBBBBBBB2) recorded in F")));
    EXPECT_TRUE(window->notes()->isVisibleTo(window));
    EXPECT_EQ(window->session().comparison().loggers.size(), 3u);
    EXPECT_GE(window->view()->drawCount(), 1);
    window->close();
}

// Pointer, band and right click act as on the main chart: a read-out of
// every line, a zoom to the band's span (the exports follow it), and the
// whole range again.
TEST_F(CompareWindowTest, ReadoutZoomAndOriginalView)
{
    Start();
    WriteLogs();
    CCompareWindow* window = OpenAll();
    ASSERT_NE(window, nullptr);
    CCompareView* view = window->view();
    const CompareChartLayout l = view->layout();
    ASSERT_TRUE(l.drawable);
    const int y = (l.plot.top + l.plot.bottom) / 2;
    const int x = l.XOf(comparetest::At("10:40:00"));
    QString readout;
    QObject::connect(view, &CCompareView::readoutChanged, [&](const QString& text) { readout = text; });
    QTest::mouseMove(view, QPoint(x, y));
    EXPECT_TRUE(view->interaction().readoutPoint().has_value());
    EXPECT_TRUE(readout.startsWith(QStringLiteral("2024-03-11 10:4"))) << readout.toStdString();
    EXPECT_TRUE(readout.contains(QStringLiteral("POS-C (CCCCCCCCC3): 6.50 C"))) << readout.toStdString();

    EXPECT_FALSE(window->action(CCompareWindow::OriginalView)->isEnabled());
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(l.XOf(comparetest::At("10:10:00")), y));
    QTest::mouseMove(view, QPoint(l.XOf(comparetest::At("10:20:00")), y));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(l.XOf(comparetest::At("10:20:00")), y));
    ASSERT_TRUE(window->session().zoomed());
    const Comparison& zoomed = window->session().comparison();
    EXPECT_EQ(zoomed.loggers.size(), 2u);  // C starts at 10:30
    EXPECT_LE(zoomed.loggers[0].times.size(), 12u);
    EXPECT_TRUE(window->action(CCompareWindow::OriginalView)->isEnabled());

    const QString csv = file(QStringLiteral("zoomed.csv"));
    dialogs.exportChoice = [&](const QString&) { return csv; };
    window->action(CCompareWindow::SaveCsv)->trigger();
    QFile grid(csv);
    ASSERT_TRUE(grid.open(QIODevice::ReadOnly));
    EXPECT_EQ(grid.readAll().count('\n'), 1 + qsizetype(zoomed.loggers[0].times.size()));

    window->action(CCompareWindow::OriginalView)->trigger();
    EXPECT_FALSE(window->session().zoomed());
    EXPECT_EQ(window->session().comparison().loggers.size(), 3u);

    // A right click in the plot does the same after another zoom.
    window->ZoomTo(comparetest::At("10:00:00"), comparetest::At("10:05:00"));
    ASSERT_TRUE(window->session().zoomed());
    QCoreApplication::processEvents();
    view->repaint();
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint((view->layout().plot.left + view->layout().plot.right) / 2, y));
    EXPECT_FALSE(window->session().zoomed());
    window->close();
}

// The mapping report and the picture go where the save dialog says; a file
// that cannot be written is reported with its reason.
TEST_F(CompareWindowTest, MappingReportAndPicture)
{
    Start();
    WriteLogs();
    CCompareWindow* window = OpenAll();
    ASSERT_NE(window, nullptr);
    const QString pdf = file(QStringLiteral("mapping"));
    dialogs.exportChoice = [&](const QString&) { return pdf; };
    window->action(CCompareWindow::MappingReport)->trigger();
    QFile report(pdf + QStringLiteral(".pdf"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << messages.join('\n').toStdString();
    EXPECT_EQ(report.read(5), QByteArray("%PDF-"));

    const QString png = file(QStringLiteral("chart.png"));
    dialogs.exportChoice = [&](const QString&) { return png; };
    window->action(CCompareWindow::SavePng)->trigger();
    EXPECT_EQ(QImage(png).size(), window->view()->size());

    const QString folder = file(QStringLiteral("taken.png"));
    ASSERT_TRUE(QDir().mkpath(folder));
    dialogs.exportChoice = [&](const QString&) { return folder; };
    window->action(CCompareWindow::SavePng)->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("it is a folder"))) << messages[0].toStdString();
    window->close();
}

// With nothing of the kind to compare no window opens; the message says why.
TEST_F(CompareWindowTest, NothingToCompareIsSaid)
{
    Start();
    WriteLogs();
    CompareRequest request;
    request.paths << logPath(QStringLiteral("POS-A_20240311_1059.logu"));
    request.options.kind = 1;
    EXPECT_EQ(frame->ShowComparison(request), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("There is no humidity record to compare.\r\nPOS-A (AAAAAAAAA1)")))
        << messages[0].toStdString();
}
