// Demo mode: finding the simulator program, starting it and learning its
// device, listing it first for Connect, stopping it at exit, and telling the
// user plainly when it cannot be started.
#include "AppTestEnv.h"
#include "ModalAnswerer.h"

#include "app/Commands.h"
#include "app/DemoLogger.h"
#include "app/DemoPortDirectory.h"
#include "link/LinkSession.h"
#include "panes/CPropertiesPane.h"
#include "panes/PropertyGrid.h"
#include "support/GuiTestSupport.h"
#include "support/TestPaths.h"

#include <QAction>
#include <QDir>
#include <QToolButton>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace {

using apptest::PseudoTerminalAvailable;
using guitest::WaitUntil;

// Writes the whole script, closes the file so its bytes are flushed before the permission change,
// then leaves it readable, writable and runnable by the owner alone. It returns false if the open
// fails, the write is short or the permission change fails, so a caller's ASSERT stops before a
// half-written program is used.
bool WriteProgram(const QString& path, const QByteArray& script)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size())
        return false;
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    // Records whether the variable was set at all, as well as its old value, so the destructor can
    // tell an unset variable from one set to an empty value and put back exactly that state.
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the caller's pointer is kept, so the name passed in must outlive this object; the
    // literals used in this file do.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Signal 0 sends nothing and only checks whether the process exists. The process counts as gone
// only when kill fails with ESRCH, so a permission failure (EPERM) or a pid of zero or below gives
// false.
bool ProcessGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// All cases run against one fixed tree, with PATH holding only the temporary bin folder. The
// installed case shows that the libexec copy wins over the stray copy beside the program in
// usr/bin. The other cases each find the single place that holds a copy for their program folder,
// and fall back to PATH when nothing lies near that folder.
TEST(DemoLoggerTest, FindsTheSimulatorWhereItIsLooked)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir top(root.path());
    // A build tree: <build>/src/app/tessaview and <build>/tools/logger-sim/tessaview-logger-sim.
    ASSERT_TRUE(top.mkpath(QStringLiteral("build/src/app")));
    ASSERT_TRUE(top.mkpath(QStringLiteral("build/tools/logger-sim")));
    // installed holds a copy beside a program; empty serves as a program folder with nothing near
    // it; bin is the only PATH entry while the cases run.
    ASSERT_TRUE(top.mkpath(QStringLiteral("installed")));
    ASSERT_TRUE(top.mkpath(QStringLiteral("empty")));
    ASSERT_TRUE(top.mkpath(QStringLiteral("bin")));
    // An installed copy: <prefix>/bin/tessaview and <prefix>/libexec/tessaview/tessaview-logger-sim,
    // with a stray simulator beside the program that must not win.
    ASSERT_TRUE(top.mkpath(QStringLiteral("usr/bin")));
    ASSERT_TRUE(top.mkpath(QStringLiteral("usr/libexec/tessaview")));
    // Every candidate gets the same shell script, which only exits with status 0: the cases check
    // which path is chosen, not what it does.
    const QByteArray script = "#!/bin/sh\nexit 0\n";
    const QString inTree = top.filePath(QStringLiteral("build/tools/logger-sim/tessaview-logger-sim"));
    const QString beside = top.filePath(QStringLiteral("installed/tessaview-logger-sim"));
    const QString onPath = top.filePath(QStringLiteral("bin/tessaview-logger-sim"));
    const QString named = top.filePath(QStringLiteral("bin/my-sim"));
    // Created empty and without the execute bit, so it exists but cannot be run.
    const QString notRunnable = top.filePath(QStringLiteral("empty/plain-file"));
    const QString installed = top.filePath(QStringLiteral("usr/libexec/tessaview/tessaview-logger-sim"));
    const QString strayBesideInstalled = top.filePath(QStringLiteral("usr/bin/tessaview-logger-sim"));
    for (const QString& p : {inTree, beside, onPath, named, installed, strayBesideInstalled})
        ASSERT_TRUE(WriteProgram(p, script)) << p.toStdString();
    {
        QFile f(notRunnable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Destructors run in reverse order, so noPath below is undone first and PATH goes back to the
    // bin folder and then to the value it had before the test.
    const ScopedVariable path("PATH", top.filePath(QStringLiteral("bin")).toLocal8Bit());

    struct Case {
        const char* what;
        QString named;
        QString programDir;
        QString found;  // empty: none, with a reason
    };
    const Case cases[] = {
        {"installed, in libexec", {}, top.filePath(QStringLiteral("usr/bin")), installed},
        {"beside the program", {}, top.filePath(QStringLiteral("installed")), beside},
        {"in the build tree", {}, top.filePath(QStringLiteral("build/src/app")), inTree},
        {"on PATH", {}, top.filePath(QStringLiteral("empty")), onPath},
        {"named by path", named, top.filePath(QStringLiteral("installed")), named},
        {"named by a name on PATH", QStringLiteral("my-sim"), top.filePath(QStringLiteral("installed")), named},
        {"named but missing", top.filePath(QStringLiteral("nothing")), top.filePath(QStringLiteral("installed")), {}},
        {"named but not runnable", notRunnable, top.filePath(QStringLiteral("installed")), {}},
    };
    // For every failing case the reason must mention the variable and the name as given, for
    // example top/nothing in the missing case.
    for (const Case& k : cases) {
        QString error;
        const QString got = DemoLogger::FindProgram(k.named, k.programDir, &error);
        EXPECT_EQ(got, k.found) << k.what;
        if (k.found.isEmpty()) {
            EXPECT_TRUE(error.contains(QStringLiteral("TESSAVIEW_SIMULATOR"))) << k.what;
            EXPECT_TRUE(error.contains(k.named)) << k.what;
        }
    }

    // Nowhere at all: the reason names the program and the variable.
    const ScopedVariable noPath("PATH", top.filePath(QStringLiteral("empty")).toLocal8Bit());
    QString error;
    // The libexec folder is looked for relative to the program folder's parent. With the program
    // folder root/empty this gives root/libexec/tessaview, which the reason must name along with
    // the program's file name and the variable.
    EXPECT_EQ(DemoLogger::FindProgram({}, top.filePath(QStringLiteral("empty")), &error), QString());
    EXPECT_TRUE(error.contains(QStringLiteral("tessaview-logger-sim"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("TESSAVIEW_SIMULATOR"))) << error.toStdString();
    EXPECT_TRUE(error.contains(root.path() + QStringLiteral("/libexec/tessaview"))) << error.toStdString();
}

// Each case covers one way a program fails to name its device: it exits with a message on stderr,
// it prints a line that is not a device, or it stays silent past the deadline. Start must fail
// with the matching reason and leave no running process and no device.
TEST(DemoLoggerTest, ProgramsThatNameNoDeviceAreRefusedAndStopped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        QByteArray script;
        // Passed to Start as its deadline. In the silent case 300 ms shows up in the reason as 0.3
        // s.
        int deadlineMs;
        const char* reason;  // part of the error
    };
    const Case cases[] = {
        {"ends at once", "#!/bin/sh\necho 'cannot open a pseudo-terminal' >&2\nexit 1\n", 5000,
         "ended before it named its device: cannot open a pseudo-terminal"},
        {"prints something else", "#!/bin/sh\necho hello\nexec cat >/dev/null\n", 5000, "printed \"hello\""},
        // The deadline is short here only to keep the test quick.
        {"stays silent", "#!/bin/sh\nexec cat >/dev/null\n", 300, "named no device within 0.3 s"},
    };
    for (const Case& k : cases) {
        // The same path is used for every case; the old script is removed first so each case
        // starts from a new file.
        const QString program = dir.filePath(QStringLiteral("sim"));
        QFile::remove(program);
        ASSERT_TRUE(WriteProgram(program, k.script)) << k.what;
        DemoLogger demo;
        QString error;
        // The scripts that use exec cat stay alive reading their input, so running() being false
        // afterwards shows that the failed Start did not leave them running.
        EXPECT_FALSE(demo.Start(program, {}, &error, k.deadlineMs)) << k.what;
        EXPECT_TRUE(error.contains(QString::fromLatin1(k.reason))) << k.what << ": " << error.toStdString();
        EXPECT_FALSE(demo.running()) << k.what;
        EXPECT_TRUE(demo.device().isEmpty()) << k.what;
    }
    DemoLogger demo;
    QString error;
    // No file exists at this path, so the process cannot start at all; the default deadline is
    // used.
    EXPECT_FALSE(demo.Start(dir.filePath(QStringLiteral("missing")), {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("could not be started"))) << error.toStdString();
}

TEST(DemoPortDirectoryTest, DemoDeviceFirstThenTheNamedOnes)
{
    {
        // With the demo device /dev/pts/9, the list "/dev/ttyUSB3:/dev/pts/9:/dev/ttyUSB3" becomes
        // {/dev/pts/9, /dev/ttyUSB3}: the demo device comes first and is not repeated, and the
        // duplicate entry is dropped.
        const ScopedVariable ports("TESSAVIEW_PORTS", "/dev/ttyUSB3:/dev/pts/9:/dev/ttyUSB3");
        DemoPortDirectory directory(QStringLiteral("/dev/pts/9"));
        EXPECT_EQ(directory.Devices(), (QStringList{"/dev/pts/9", "/dev/ttyUSB3"}));
    }
    // The variable is set to empty rather than unset, so the list comes from the demo device
    // alone.
    const ScopedVariable none("TESSAVIEW_PORTS", "");
    DemoPortDirectory directory(QStringLiteral("/dev/pts/9"));
    // The system's own ports hold no demo logger and are not offered.
    EXPECT_EQ(directory.Devices(), QStringList{"/dev/pts/9"});
}

class DemoModeTest : public apptest::StartedApp {
protected:
    // The simulator variable is set before the app is made and initialised, so the demo start
    // inside InitInstance reads it. o.demo turns demo mode on for this start.
    void StartDemo(const QString& simulator)
    {
        variable = std::make_unique<ScopedVariable>(DemoLogger::EnvironmentVariable, simulator.toLocal8Bit());
        MakeApp();
        apptest::ArchiveOfferMade(home.path());
        CLoggerApp::Options o;
        o.home = home.path();
        o.demo = true;
        ASSERT_TRUE(app->InitInstance(o, false));
        frame = app->frame();
        ASSERT_NE(frame, nullptr);
    }

    // The app is torn down before the variable is restored, so the variable stays set for as long
    // as the app can read it.
    void TearDown() override
    {
        StartedApp::TearDown();
        variable.reset();
    }

    // Held by pointer so StartDemo can create it with a path chosen by each test, and TearDown can
    // end it at a chosen point.
    std::unique_ptr<ScopedVariable> variable;
};

TEST_F(DemoModeTest, DemoLoggerIsConnectedReadAndStoppedAtExit)
{
    if (!PseudoTerminalAvailable())
        GTEST_SKIP() << "no pseudo-terminal here";
    StartDemo(QString::fromLatin1(testpaths::simulator()));
    DemoLogger* demo = app->demoLogger();
    ASSERT_NE(demo, nullptr) << messages.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(demo->running());
    EXPECT_TRUE(demo->device().startsWith(QStringLiteral("/dev/"))) << demo->device().toStdString();
    EXPECT_EQ(app->demoDevice(), demo->device());
    // value(0) gives an empty string on an empty list instead of going out of range, so a missing
    // device fails the comparison instead of crashing.
    EXPECT_EQ(frame->linkController().portDirectory().Devices().value(0), demo->device());

    // Connect goes straight to it, with no choice to make.
    frame->commandBars().action(cmd::Connect)->trigger();
    // The connection is not complete when trigger returns, so the test polls until the link
    // reports that it is connected.
    ASSERT_TRUE(WaitUntil([this] { return frame->linkController().link().connected(); })) << messages.join(QStringLiteral(" | ")).toStdString();
    CPropertiesPane* setup = frame->paneManager().setupPane();
    setup->readButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !setup->grid()->value(CPropertiesPane::NameItem).isEmpty(); }));
    EXPECT_EQ(setup->grid()->value(CPropertiesPane::NameItem), QStringLiteral("DEMO"));
    EXPECT_EQ(setup->grid()->value(CPropertiesPane::SerialItem), QStringLiteral("DEMO000001"));
    EXPECT_EQ(setup->grid()->value(CPropertiesPane::TypeItem), QStringLiteral("Temperature and Humidity Logger"));
    EXPECT_EQ(setup->grid()->value(CPropertiesPane::LogCountItem), QStringLiteral("300"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();

    // At exit the port closes first, then the simulator ends: no unplugged message.
    const qint64 pid = demo->processId();
    app->ExitInstance();
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_EQ(app->demoLogger(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(DemoModeTest, DemoThatCannotStartIsToldAndTheProgramStartsNormally)
{
    // A path where no file exists, so the demo cannot start.
    StartDemo(home.path() + QStringLiteral("/no-such-simulator"));
    EXPECT_EQ(app->demoLogger(), nullptr);
    EXPECT_TRUE(app->demoDevice().isEmpty());
    // The message waits until the window is up.
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(WaitUntil([this] { return !messages.isEmpty(); }));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("The demo logger could not be started.\r\n")))
        << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(QStringLiteral("no-such-simulator")));
    EXPECT_TRUE(messages.first().endsWith(QStringLiteral("Tessaview U starts without it.")));
    // Started normally: the File List alone, Connect ready.
    EXPECT_EQ(OpenPanes(), std::vector<int>{pane::FileListId});
    EXPECT_TRUE(frame->commandBars().action(cmd::Connect)->isEnabled());
}

}  // namespace
