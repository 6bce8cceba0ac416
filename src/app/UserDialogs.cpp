// The program's real dialogs behind IUserDialogs.
#include "app/UserDialogs.h"

#include "app/CArchiveLocationDlg.h"
#include "app/CLoggerApp.h"
#include "app/CMsgDlg.h"
#include "app/CSignOffDlg.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include <utility>

// Puts the real widgets behind each IUserDialogs call. Message, progress and OK/Cancel calls go
// straight to CMsgDlg's static functions. The warning and the Yes/No question use QMessageBox's
// standard boxes, and the file choices use QFileDialog. The print dialog, the archive location,
// the signature and the acknowledgement each build a dialog on the stack and run it modally. The
// calls that fill output strings write them only when the dialog was accepted, so on cancel the
// caller's strings keep whatever they held before.
void QtUserDialogs::ShowMessage(QWidget* parent, const QString& text)
{
    CMsgDlg::ShowMessage(parent, text);
}

void QtUserDialogs::RunProgressMessage(QWidget* parent, const QString& firstText)
{
    CMsgDlg::RunProgress(parent, firstText);
}

void QtUserDialogs::UpdateMessage(const QString& text, bool enableButtons)
{
    CMsgDlg::UpdateCurrentMessage(text, enableButtons);
}

void QtUserDialogs::RunCancellableProgress(QWidget* parent, const QString& firstText, std::function<void()> cancel)
{
    CMsgDlg::RunProgress(parent, firstText, std::move(cancel));
}

void QtUserDialogs::UpdateProgressLine(const QString& line)
{
    CMsgDlg::UpdateCurrentProgressLine(line);
}

void QtUserDialogs::ShowWarning(QWidget* parent, const QString& text)
{
    // The caption is the application title from CLoggerApp, read as Latin-1.
    QMessageBox::warning(parent, QString::fromLatin1(CLoggerApp::ApplicationTitle), text);
}

bool QtUserDialogs::AskOkCancel(QWidget* parent, const QString& text)
{
    return CMsgDlg::AskOkCancel(parent, text);
}

bool QtUserDialogs::ConfirmOkCancel(QWidget* parent, const QString& text)
{
    return CMsgDlg::ConfirmOkCancel(parent, text);
}

bool QtUserDialogs::AskYesNo(QWidget* parent, const QString& text, const QString& caption)
{
    // No is the default button, so Return alone answers No and the call returns false.
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

IUserDialogs::UnsavedAnswer QtUserDialogs::AskAboutUnsavedLog(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(CLoggerApp::ApplicationTitle), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    // Plain words on the buttons: save it, discard it, or stay.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Save"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Discard"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    // The renamed Yes and No buttons keep their roles, so exec still returns Yes or No for them.
    // Escape gives Cancel, and any other result also lands in the default branch, so only an
    // explicit Save or Discard leaves the log's state open to change.
    switch (box.exec()) {
    case QMessageBox::Yes: return UnsavedAnswer::Save;
    case QMessageBox::No: return UnsavedAnswer::Discard;
    default: return UnsavedAnswer::Stay;
    }
}

QString QtUserDialogs::ChooseLogFile(QWidget* parent, bool save, const QString& folder, const QString& suggestedName)
{
    const QString filter = QStringLiteral("Vorna Logger Files (*.logu);;All Files (*)");
    // The static convenience dialog is enough for opening. Saving needs a dialog object because
    // the default suffix and the preselected name can only be set on an instance.
    if (!save)
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), folder, filter);
    QFileDialog dialog(parent, QStringLiteral("Save As"), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without extension gets the program's own one.
    dialog.setDefaultSuffix(QStringLiteral("logu"));
    if (!suggestedName.isEmpty())
        dialog.selectFile(suggestedName);
    // value(0) gives an empty string if the list of selected files is empty, which is the same
    // answer as a cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString QtUserDialogs::ChooseExportPath(QWidget* parent, const QString& filter, const QString& folder)
{
    // No suggested name and no default suffix; the dialog asks before an
    // existing file is replaced.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), folder, filter);
}

bool QtUserDialogs::RunPrintDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    // The report is one page: there is no range to choose.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Limits the pages that can be asked for to the single page, so the dialog cannot request a
    // page the report does not have.
    dialog.setMinMax(1, 1);
    return dialog.exec() == QDialog::Accepted;
}

bool QtUserDialogs::ShowFolder(const QUrl& folder)
{
    return QDesktopServices::openUrl(folder);
}

QString QtUserDialogs::ChooseArchiveLocation(QWidget* parent, const QString& current, const QString& defaultLocation)
{
    CArchiveLocationDlg dialog(current, defaultLocation, parent);
    // On cancel the location is not read and an empty string is returned.
    return dialog.exec() == QDialog::Accepted ? dialog.location() : QString();
}

bool QtUserDialogs::AskSignature(QWidget* parent, const QString& fileName, const QString& sha256, QString& name,
                                 QString& meaning)
{
    CSignReportDlg dialog(fileName, sha256, parent);
    // name and meaning are left as they were unless the user accepts.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.name();
    meaning = dialog.meaning();
    return true;
}

bool QtUserDialogs::AskAcknowledgement(QWidget* parent, const QString& alarm, QString& name, QString& comment)
{
    CAcknowledgeDlg dialog(alarm, parent);
    // name and comment are left as they were unless the user accepts.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.name();
    comment = dialog.comment();
    return true;
}
