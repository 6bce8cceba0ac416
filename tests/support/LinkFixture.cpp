// A LinkSession wired to the in-memory fakes.
#include "support/LinkFixture.h"

LinkFixture::LinkFixture()
{
    // The session is the transport's receiver, so the bytes a test passes to Receive reach the
    // session directly.
    transport.Attach(&session);
    presenter.SetListener(&observer);
    // A Fire on the fake timers is routed to the session's timer handler.
    timers.onExpiry = [this](int id) { session.OnLinkTimer(id); };
    ports.devices = {QStringLiteral("/dev/ttyUSB0")};
}

void LinkFixture::ConnectLogger(const fakelink::IdentifyFields& fields)
{
    session.Connect();
    transport.Receive(fakelink::IdentifyAnswer(fields));
    ASSERT_TRUE(session.connected());
    // Resets the write count, so tests see only the writes that follow the connection.
    NewWrites();
}

void LinkFixture::EndPause()
{
    ASSERT_TRUE(session.pausing());
    EXPECT_EQ(timers.Period(LinkSession::DisconnectPauseTimer), LinkSession::DisconnectPauseMs);
    ASSERT_TRUE(timers.Fire(LinkSession::DisconnectPauseTimer));
    EXPECT_FALSE(session.pausing());
    EXPECT_FALSE(timers.IsRunning(LinkSession::DisconnectPauseTimer));
}

size_t LinkFixture::NewWrites()
{
    // For 5 writes in all and 3 seen before, this returns 2 and marks all 5 as seen.
    const size_t n = transport.writes.size() - seenWrites_;
    seenWrites_ = transport.writes.size();
    return n;
}
