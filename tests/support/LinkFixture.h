// A LinkSession and the window's LinkPresenter wired to the in-memory fakes,
// for tests of the link logic and of what the window makes of it.
#pragma once

#include "link/LinkPresenter.h"
#include "link/LinkSession.h"
#include "logdata/LogDocument.h"
#include "logdata/LogFolder.h"
#include "logdata/LogStore.h"
#include "support/FakeLink.h"

#include <gtest/gtest.h>

class LinkFixture : public ::testing::Test {
protected:
    LinkFixture();

    // Connects to the only device and lets the logger answer the identify request.
    void ConnectLogger(const fakelink::IdentifyFields& fields = {});
    // Lets the pause after the end of a connection run out.
    void EndPause();
    // Sendings since the last call.
    size_t NewWrites();
    // The frame most recently written.
    const fakelink::Bytes& LastWrite() const { return transport.writes.back(); }

    QString logFolder() const { return LogFolderPath(programFolder); }
    QString logFilePath(const QString& fileName) const { return logFolder() + fileName; }

    // The open log and the folder downloads are saved in (ending with a separator).
    LogStore store;
    LogDocument document{store};
    QString programFolder;
    fakelink::FakeTransport transport;
    fakelink::FakeTimers timers;
    fakelink::RecordingMessageSink messages;
    fakelink::FakePaneActions panes;
    fakelink::RecordingPrompts prompts;
    fakelink::FakePortDirectory ports;
    fakelink::RecordingObserver observer;
    QDateTime now{QDate(2011, 3, 8), QTime(11, 41, 44)};
    LinkSession session{transport, timers, ports, [this] { return now; }};
    LinkPresenter presenter{session, document, programFolder, messages, panes, prompts};

private:
    size_t seenWrites_ = 0;
};
