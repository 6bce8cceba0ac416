// The device watcher's decisions, on a fake timer with its own time, a fake
// device listing and fake hot-plug events.
#include "station/DeviceWatcher.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

// A one-shot timer on a clock of its own that the test moves forward.
class FakeTimer : public IWatchTimer {
public:
    // Each start replaces the pending deadline and callback, as a one-shot timer does, and appends
    // its period so tests can read the latest one from periods.back().
    void Start(int milliseconds, std::function<void()> expired) override
    {
        due = now + milliseconds;
        expired_ = std::move(expired);
        periods.push_back(milliseconds);
    }
    void Stop() override
    {
        due.reset();
        expired_ = {};
    }
    // Lets time pass, firing the timer whenever it falls due.
    void Advance(int64_t milliseconds)
    {
        const int64_t end = now + milliseconds;
        while (due && *due <= end) {
            now = *due;
            due.reset();
            // The callback is moved out and its slot cleared before the call, so a callback that
            // restarts or stops the timer sets fresh state that the loop then sees.
            std::function<void()> expired = std::move(expired_);
            expired_ = {};
            expired();
        }
        now = end;
    }

    int64_t now = 0;
    std::optional<int64_t> due;
    std::vector<int> periods;  // every period the timer was started with

private:
    std::function<void()> expired_;
};

class FakeListing : public IDeviceListing {
public:
    // looks counts every call, which lets tests measure how often the watcher looks.
    QList<PresentDevice> Present() override
    {
        ++looks;
        return devices;
    }
    bool NeedsLooking() override { return needsLooking; }

    // A device at an existing path replaces the old entry in place, so the list keeps its order
    // and a new identity shows up at the same path. Without an identity, the path stands in as
    // one.
    void Plug(const QString& path, const QString& identity = QString())
    {
        PresentDevice device;
        device.record.path = path;
        device.identity = identity.isEmpty() ? path : identity;
        for (PresentDevice& d : devices)
            if (d.record.path == path) {
                d = device;
                return;
            }
        devices.append(device);
    }
    void Pull(const QString& path)
    {
        devices.removeIf([&](const PresentDevice& d) { return d.record.path == path; });
    }

    QList<PresentDevice> devices;
    bool needsLooking = true;
    int looks = 0;
};

class FakeHotplug : public IHotplugSource {
public:
    // While unavailable, no callbacks are stored, so Fire and Lose do nothing, as when kernel
    // events cannot be had.
    bool Start(std::function<void()> changed, std::function<void()> lost) override
    {
        if (!available)
            return false;
        changed_ = std::move(changed);
        lost_ = std::move(lost);
        started = true;
        return true;
    }
    void Stop() override
    {
        started = false;
        changed_ = {};
        lost_ = {};
    }
    // After Stop, changed_ is empty and a fired event reaches no one.
    void Fire() { if (changed_) changed_(); }
    void Lose()
    {
        // lost_ is copied before Stop clears it, so the watcher hears of the loss after the source
        // has already stopped.
        auto lost = lost_;
        Stop();
        if (lost)
            lost();
    }

    bool available = true;
    bool started = false;

private:
    std::function<void()> changed_;
    std::function<void()> lost_;
};

// "+path@ms" and "-path@ms", in the order heard.
class RecordingEvents : public IDeviceEvents {
public:
    // Each event is stamped with the timer's own clock, so expected strings carry the time at
    // which the watcher reported it.
    explicit RecordingEvents(const FakeTimer& timer) : timer_(timer) {}
    void DeviceAppeared(const PortRecord& device) override
    {
        heard << QStringLiteral("+%1@%2").arg(device.path).arg(timer_.now);
        if (onEvent)
            onEvent();
    }
    void DeviceGone(const PortRecord& device) override
    {
        heard << QStringLiteral("-%1@%2").arg(device.path).arg(timer_.now);
        if (onEvent)
            onEvent();
    }

    QStringList heard;
    std::function<void()> onEvent;

private:
    const FakeTimer& timer_;
};

QStringList Paths(const QList<PortRecord>& records)
{
    QStringList paths;
    for (const PortRecord& r : records)
        paths << r.path;
    return paths;
}

// The time of the one event heard, or -1.
int64_t TimeOf(const QStringList& heard)
{
    // Any count other than one gives -1, so an expectation on the time also fails when nothing or
    // too much was heard.
    if (heard.size() != 1)
        return -1;
    // The text after the first '@' is the time: "+/dev/ttyUSB0@500" gives 500.
    return heard.first().section(u'@', 1).toLongLong();
}

class DeviceWatcherTest : public ::testing::Test {
protected:
    FakeTimer timer;
    FakeListing listing;
    FakeHotplug hotplug;
    RecordingEvents events{timer};
};

TEST_F(DeviceWatcherTest, DevicesAlreadyPluggedInAreReportedOnceTheySettle)
{
    listing.Plug("/dev/ttyUSB0");
    listing.Plug("/run/dock/a");
    hotplug.available = false;
    // Without kernel events, only the timer's looks can find the two devices.
    DeviceWatcher watcher(listing, timer, &hotplug, events);
    watcher.Start();
    EXPECT_TRUE(events.heard.isEmpty()) << "one look proves nothing yet";
    // The look at start and a second one at 500 both saw the devices, so both are reported
    // together at 500.
    timer.Advance(500);
    EXPECT_EQ(events.heard, QStringList({"+/dev/ttyUSB0@500", "+/run/dock/a@500"}));
    EXPECT_EQ(Paths(watcher.Present()), QStringList({"/dev/ttyUSB0", "/run/dock/a"}));
    // Five more seconds of looks still see both devices but add no event.
    timer.Advance(5000);
    EXPECT_EQ(events.heard.size(), 2) << "a device is reported once";
}

// Whenever within the cycle of looks a logger is plugged in or pulled out,
// the watcher reports it within 2 seconds, by looking alone.
TEST_F(DeviceWatcherTest, LookingAloneSeesEveryChangeWithinTwoSeconds)
{
    hotplug.available = false;
    // Offsets from 0 to 950 in steps of 50 put the plug at a different point of the look cycle
    // each time.
    for (int offset = 0; offset < 1000; offset += 50) {
        SCOPED_TRACE(offset);
        FakeTimer clock;
        FakeListing devices;
        RecordingEvents heard(clock);
        DeviceWatcher watcher(devices, clock, &hotplug, heard);
        watcher.Start();
        // The first 3000 ms with nothing plugged let the watcher settle into its regular looks
        // before the plug.
        clock.Advance(3000 + offset);
        const int64_t plugged = clock.now;
        devices.Plug("/run/dock/a");
        clock.Advance(2000);
        const int64_t appeared = TimeOf(heard.heard);
        ASSERT_GE(appeared, plugged);
        EXPECT_LE(appeared - plugged, 2000);

        heard.heard.clear();
        // offset*7%1000 moves the pull to another point of the cycle than the plug; offset 150
        // gives 1050%1000=50.
        clock.Advance(offset * 7 % 1000);
        const int64_t pulled = clock.now;
        devices.Pull("/run/dock/a");
        clock.Advance(2000);
        // The first event must be a departure; TimeOf then also fails if more than one event was
        // heard.
        ASSERT_TRUE(!heard.heard.isEmpty() && heard.heard.first().startsWith(u'-'));
        EXPECT_LE(TimeOf(heard.heard) - pulled, 2000);
    }
}

TEST_F(DeviceWatcherTest, AShortContactIsNeitherAnArrivalNorADeparture)
{
    hotplug.available = false;
    listing.Plug("/dev/ttyUSB0");
    DeviceWatcher watcher(listing, timer, &hotplug, events);
    watcher.Start();
    // The 600 ms of running ends at 600, so the timeline below starts at 1450 and the second
    // logger is present only from 1450 to 1650.
    timer.Advance(600);
    ASSERT_EQ(events.heard, QStringList({"+/dev/ttyUSB0@500"}));
    events.heard.clear();

    // Seen by one look only: a plug wiggled in and out.
    timer.Advance(850);
    listing.Plug("/dev/ttyUSB1");
    timer.Advance(200);  // the look at 1500 sees it
    listing.Pull("/dev/ttyUSB1");
    // Missed by one look only: a loose contact on a plugged logger.
    timer.Advance(1000);  // the looks at 2000 and 2500
    listing.Pull("/dev/ttyUSB0");
    timer.Advance(900);   // the look at 3500 misses it
    listing.Plug("/dev/ttyUSB0");
    timer.Advance(5000);
    // The message lists every event heard, so a failure shows which short contact was reported.
    EXPECT_TRUE(events.heard.isEmpty()) << events.heard.join(u' ').toStdString();
    EXPECT_EQ(Paths(watcher.Present()), QStringList({"/dev/ttyUSB0"}));
}

TEST_F(DeviceWatcherTest, AnotherDeviceAtTheSamePathIsAnUnplugAndAPlug)
{
    hotplug.available = false;
    listing.Plug("/run/dock/a", "/dev/pts/4");
    DeviceWatcher watcher(listing, timer, &hotplug, events);
    watcher.Start();
    timer.Advance(600);
    events.heard.clear();
    // The link now points at another logger's pseudo-terminal.
    listing.Plug("/run/dock/a", "/dev/pts/9");
    timer.Advance(2000);
    ASSERT_EQ(events.heard.size(), 2);
    EXPECT_TRUE(events.heard[0].startsWith("-/run/dock/a@"));
    EXPECT_TRUE(events.heard[1].startsWith("+/run/dock/a@"));
    // Both reports must carry one time, so the old device's departure and the new one's arrival
    // come from the same look.
    EXPECT_EQ(TimeOf({events.heard[0]}), TimeOf({events.heard[1]}));
}

TEST_F(DeviceWatcherTest, KernelEventsBringALookAndTheLooksBetweenThemAreRare)
{
    listing.needsLooking = false;
    // With these periods, and no named devices to look for, the test expects the timer to run at
    // the third value while kernel events are active.
    DeviceWatcher watcher(listing, timer, &hotplug, events, {1000, 500, 10000});
    watcher.Start();
    ASSERT_TRUE(watcher.hotplugActive());
    timer.Advance(100);
    EXPECT_EQ(timer.periods.back(), 10000) << "with kernel events, looking is only a safety net";

    // At 3000 the device appears and one kernel event fires; the arrival is expected at 4000, one
    // second later.
    timer.Advance(2900);
    listing.Plug("/dev/ttyUSB0");
    hotplug.Fire();
    timer.Advance(1000);
    EXPECT_EQ(events.heard, QStringList({"+/dev/ttyUSB0@4000"}));

    // A stream of events (a device that keeps resetting) does not put the
    // look off: the looks run every settle period while it lasts.
    events.heard.clear();
    const int64_t pulled = timer.now;
    listing.Pull("/dev/ttyUSB0");
    // Thirty events 100 ms apart keep arriving for three seconds after the pull, yet the departure
    // must come within 1000 ms of it.
    for (int i = 0; i < 30; ++i) {
        hotplug.Fire();
        timer.Advance(100);
    }
    ASSERT_EQ(events.heard.size(), 1);
    EXPECT_LE(TimeOf(events.heard) - pulled, 1000);
}

TEST_F(DeviceWatcherTest, NamedDevicesAreLookedForEverySecondEvenWithKernelEvents)
{
    listing.needsLooking = true;
    DeviceWatcher watcher(listing, timer, &hotplug, events);
    watcher.Start();
    timer.Advance(100);
    // needsLooking keeps the one-second period even with kernel events active: five looks in the
    // next 5000 ms.
    EXPECT_EQ(timer.periods.back(), 1000);
    const int looks = listing.looks;
    timer.Advance(5000);
    EXPECT_EQ(listing.looks - looks, 5);
}

TEST_F(DeviceWatcherTest, WithoutKernelEventsItLooksEverySecond)
{
    listing.needsLooking = false;
    struct Case {
        const char* name;
        bool available;
        bool loseLater;
    } cases[] = {{"none to be had", false, false}, {"lost while running", true, true}};
    // The cases share the fixture's listing, which is why each case pulls its device at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTimer clock;
        FakeHotplug source;
        source.available = c.available;
        RecordingEvents heard(clock);
        DeviceWatcher watcher(listing, clock, &source, heard, {1000, 500, 10000});
        watcher.Start();
        clock.Advance(100);
        if (c.loseLater) {
            ASSERT_TRUE(watcher.hotplugActive());
            // Lose stops the source and then calls the watcher's lost callback, so the watcher
            // must fall back to looking every second.
            source.Lose();
        }
        EXPECT_FALSE(watcher.hotplugActive());
        EXPECT_EQ(clock.periods.back(), 1000);
        listing.Plug("/dev/ttyUSB3");
        clock.Advance(1600);
        EXPECT_EQ(heard.heard.size(), 1);
        // Leaves the shared listing empty for the next case.
        listing.Pull("/dev/ttyUSB3");
    }
}

TEST_F(DeviceWatcherTest, AHandlerMayStopTheWatcher)
{
    hotplug.available = true;
    listing.Plug("/dev/ttyUSB0");
    listing.Plug("/dev/ttyUSB1");
    DeviceWatcher watcher(listing, timer, &hotplug, events);
    // The handler stops the watcher during the first report, so ttyUSB1, confirmed by the same
    // look, must never be reported.
    events.onEvent = [&watcher] { watcher.Stop(); };
    watcher.Start();
    timer.Advance(600);
    EXPECT_EQ(events.heard, QStringList({"+/dev/ttyUSB0@500"}));
    EXPECT_FALSE(watcher.running());
    EXPECT_FALSE(timer.due.has_value()) << "no look after Stop";
    EXPECT_FALSE(hotplug.started);
    // Stop also forgets what was present, so a later Start reports every device again.
    EXPECT_TRUE(watcher.Present().isEmpty());
    // Neither the event nor five seconds of time may bring a report after Stop: the timer has no
    // deadline and the source holds no callback.
    hotplug.Fire();
    timer.Advance(5000);
    EXPECT_EQ(events.heard.size(), 1);

    // Started again, it reports what is there afresh.
    events.onEvent = {};
    watcher.Start();
    timer.Advance(600);
    // Two more arrivals, one per device, bring the count from 1 to 3.
    EXPECT_EQ(events.heard.size(), 3);
}

}  // namespace
