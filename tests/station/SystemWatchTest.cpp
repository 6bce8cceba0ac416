// The watcher on this computer: links to simulators' pseudo-terminals, made
// and removed behind a pattern in TESSAVIEW_PORTS, are seen as loggers
// plugged in and pulled out.
#include "station/SystemWatch.h"

#include "PseudoTerminal.h"
#include "SimulatorProcess.h"
#include "support/CoreTestSupport.h"
#include "support/TestPaths.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

class HeardDevices : public IDeviceEvents {
public:
    void DeviceAppeared(const PortRecord& device) override { heard << QStringLiteral("+") + device.path; }
    void DeviceGone(const PortRecord& device) override { heard << QStringLiteral("-") + device.path; }
    QStringList heard;
};

class PortsVariable {
public:
    explicit PortsVariable(const QString& value) : saved_(qgetenv(PortDirectory::EnvironmentVariable))
    {
        qputenv(PortDirectory::EnvironmentVariable, value.toLocal8Bit());
    }
    ~PortsVariable()
    {
        if (saved_.isNull())
            qunsetenv(PortDirectory::EnvironmentVariable);
        else
            qputenv(PortDirectory::EnvironmentVariable, saved_);
    }

private:
    QByteArray saved_;
};

TEST(SystemWatchTest, LinksToSimulatorsBehindAPatternComeAndGoWithinTwoSeconds)
{
    coretest::EnsureCoreApplication();
    {
        loggersim::PseudoTerminal probe;
        std::string why;
        if (!probe.Open(&why))
            GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dock = dir.filePath("dock");
    ASSERT_TRUE(QDir().mkpath(dock));
    const PortsVariable ports(dock + "/*");

    loggersim::SimulatorProcess sim;
    loggersim::SimulatorProcess other;
    QString error;
    ASSERT_TRUE(sim.Start(QString::fromLocal8Bit(testpaths::simulator()), {"--records", "10"}, &error))
        << error.toStdString();
    ASSERT_TRUE(other.Start(QString::fromLocal8Bit(testpaths::simulator()), {"--records", "10"}, &error))
        << error.toStdString();

    HeardDevices events;
    SystemWatch watch(events);
    watch.watcher().Start();
    const QString first = dock + "/logger-1";
    const QString second = dock + "/logger-2";
    const auto heard = [&events](const QStringList& what) {
        return [&events, what] {
            return std::all_of(what.begin(), what.end(), [&events](const QString& w) { return events.heard.contains(w); });
        };
    };

    // The time allowed is what the station promises: plugged or pulled,
    // a logger is seen within two seconds; two at once are both seen.
    ASSERT_TRUE(QFile::link(sim.device(), first));
    ASSERT_TRUE(QFile::link(other.device(), second));
    EXPECT_TRUE(coretest::WaitUntil(heard({"+" + first, "+" + second}), 2000)) << events.heard.join(' ').toStdString();
    EXPECT_EQ(watch.watcher().Present().size(), 2);

    ASSERT_TRUE(QFile::remove(first));
    EXPECT_TRUE(coretest::WaitUntil(heard({"-" + first}), 2000)) << events.heard.join(' ').toStdString();
    ASSERT_EQ(watch.watcher().Present().size(), 1);
    EXPECT_EQ(watch.watcher().Present().first().path, second);

    // A link left behind when its logger goes counts as an unplug too (see
    // DeviceListingTest); it is not played here with the simulator, whose
    // pseudo-terminal number the system may hand to another program at once.
    EXPECT_EQ(events.heard.size(), 3) << events.heard.join(' ').toStdString();
}

}  // namespace
