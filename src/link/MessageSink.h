// The message dialog and the progress window, as the link's outcomes and the
// panes' refusals reach the user.
#pragma once

#include <QString>

#include <functional>

// The message dialog and the progress window.
class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    // Modal message; returns when the user has closed it.
    virtual void ShowMessage(const QString& text) = 0;
    // The progress use of the message dialog: opens with its buttons disabled.
    // A GUI runs it modally and returns when the user closes it; others return at once.
    virtual void RunProgressMessage(const QString& firstText) = 0;
    // The same with Cancel pressable while the operation runs: cancel is
    // called when the user presses it. A sink without it runs the plain one.
    virtual void RunCancellableProgress(const QString& firstText, std::function<void()> cancel)
    {
        (void)cancel;
        RunProgressMessage(firstText);
    }
    // A line under the open progress dialog's text saying how far the
    // operation has come; the next UpdateMessage replaces it.
    virtual void UpdateProgressLine(const QString& line) { (void)line; }
    // Text update of the open message dialog; enableButtons also enables OK and
    // Cancel. Reaches nothing when no message dialog is open.
    virtual void UpdateMessage(const QString& text, bool enableButtons) = 0;
    // The caption-less progress window.
    virtual void ShowProgress(const QString& text) = 0;
    virtual void HideProgress() = 0;
};
