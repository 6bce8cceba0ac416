// The dialogs the main window puts in front of the user: messages, questions,
// file choices and the print dialog, behind one interface so that tests can
// answer them without any window opening.
#pragma once

#include "app/LogFileCommands.h"

#include <QString>

#include <functional>

class QPrinter;
class QUrl;
class QWidget;

// Every call is modal and returns once the user has answered. parent is the
// window the dialog belongs to (may be null).
class IUserDialogs {
public:
    using UnsavedAnswer = LogFileCommands::Host::UnsavedAnswer;

    virtual ~IUserDialogs() = default;

    // The message dialog.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // The progress use of the message dialog: opens with its buttons disabled
    // and returns when the user closes it once an update has enabled them.
    virtual void RunProgressMessage(QWidget* parent, const QString& firstText) = 0;
    // Replaces the text of the open message dialog; enableButtons also
    // enables OK and Cancel. Reaches nothing when none is open.
    virtual void UpdateMessage(const QString& text, bool enableButtons) = 0;
    // The progress use with Cancel pressable while the operation runs (it
    // calls cancel), and the line under its text saying how far it has come.
    virtual void RunCancellableProgress(QWidget* parent, const QString& firstText, std::function<void()> cancel)
    {
        (void)cancel;
        RunProgressMessage(parent, firstText);
    }
    virtual void UpdateProgressLine(const QString& line) { (void)line; }
    // The platform's standard warning box, captioned with the application title.
    virtual void ShowWarning(QWidget* parent, const QString& text) = 0;

    // The message dialog as an OK/Cancel question: true only for OK.
    virtual bool AskOkCancel(QWidget* parent, const QString& text) = 0;
    // The same question before something is destroyed: Cancel is the default
    // button, so Return keeps things as they are. True only for OK.
    virtual bool ConfirmOkCancel(QWidget* parent, const QString& text) = 0;
    // The standard Yes/No box: true only for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) = 0;
    // Save, Discard or Cancel (stay) before an unsaved download is closed.
    virtual UnsavedAnswer AskAboutUnsavedLog(QWidget* parent, const QString& text) = 0;

    // A log file to open (save false) or to save into (save true), starting
    // in folder; a save suggests suggestedName. Empty for cancel.
    virtual QString ChooseLogFile(QWidget* parent, bool save, const QString& folder,
                                  const QString& suggestedName) = 0;
    // The file of an export (the filter tells which), starting in folder; the
    // dialog asks before an existing file is replaced. Empty for cancel.
    virtual QString ChooseExportPath(QWidget* parent, const QString& filter, const QString& folder) = 0;
    // The print dialog on printer; false when the user cancelled.
    virtual bool RunPrintDialog(QWidget* parent, QPrinter& printer) = 0;

    // Shows a folder (a file: URL) in the desktop's file manager and returns
    // at once; false when nothing on the desktop could show it.
    virtual bool ShowFolder(const QUrl& folder) = 0;

    // Archive > Location...: the archive's location, starting from current
    // (defaultLocation is the program folder's file). Empty for cancel. No
    // dialog unless a class shows one.
    virtual QString ChooseArchiveLocation(QWidget* parent, const QString& current, const QString& defaultLocation)
    {
        (void)parent;
        (void)current;
        (void)defaultLocation;
        return {};
    }

    // File > Sign Report...: the signer's printed name and the meaning chosen
    // ("Reviewed", "Approved", "Released") of a signature on fileName (whose
    // SHA-256 is sha256). false for cancel. No dialog unless a class shows one.
    virtual bool AskSignature(QWidget* parent, const QString& fileName, const QString& sha256, QString& name,
                              QString& meaning)
    {
        (void)parent;
        (void)fileName;
        (void)sha256;
        (void)name;
        (void)meaning;
        return false;
    }
    // Acknowledge...: the name of the person acknowledging alarm and the
    // comment that says why (both required). false for cancel.
    virtual bool AskAcknowledgement(QWidget* parent, const QString& alarm, QString& name, QString& comment)
    {
        (void)parent;
        (void)alarm;
        (void)name;
        (void)comment;
        return false;
    }
};

// The real dialogs of the program.
class QtUserDialogs : public IUserDialogs {
public:
    void ShowMessage(QWidget* parent, const QString& text) override;
    void RunProgressMessage(QWidget* parent, const QString& firstText) override;
    void UpdateMessage(const QString& text, bool enableButtons) override;
    void RunCancellableProgress(QWidget* parent, const QString& firstText, std::function<void()> cancel) override;
    void UpdateProgressLine(const QString& line) override;
    void ShowWarning(QWidget* parent, const QString& text) override;
    bool AskOkCancel(QWidget* parent, const QString& text) override;
    bool ConfirmOkCancel(QWidget* parent, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) override;
    UnsavedAnswer AskAboutUnsavedLog(QWidget* parent, const QString& text) override;
    QString ChooseLogFile(QWidget* parent, bool save, const QString& folder, const QString& suggestedName) override;
    QString ChooseExportPath(QWidget* parent, const QString& filter, const QString& folder) override;
    bool RunPrintDialog(QWidget* parent, QPrinter& printer) override;
    bool ShowFolder(const QUrl& folder) override;
    QString ChooseArchiveLocation(QWidget* parent, const QString& current, const QString& defaultLocation) override;
    bool AskSignature(QWidget* parent, const QString& fileName, const QString& sha256, QString& name,
                      QString& meaning) override;
    bool AskAcknowledgement(QWidget* parent, const QString& alarm, QString& name, QString& comment) override;
};
