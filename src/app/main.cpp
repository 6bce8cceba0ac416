// Tessaview U: the desktop program.
#include "app/CLoggerApp.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

// Answers --help and --version from the raw argument list before any QApplication exists, then
// builds the application, parses the arguments and runs the main program. Exit codes: 0 after
// printing help or version, 2 for arguments that do not parse (the error and the usage go to
// stderr), 1 when InitInstance fails, and otherwise whatever Run returns. The parsed options are
// checked again, so a help or version request that only the full parser recognises is still
// answered.
int main(int argc, char** argv)
{
    // --help and --version answer before the GUI starts, so they work where
    // there is no display.
    QStringList early;
    for (int i = 0; i < argc; ++i)
        early << QString::fromLocal8Bit(argv[i]);
    switch (CLoggerApp::FindEarlyRequest(early)) {
    case CLoggerApp::EarlyRequest::Help:
        std::printf("%s", qPrintable(CLoggerApp::UsageText()));
        return 0;
    case CLoggerApp::EarlyRequest::Version:
        std::printf("%s", qPrintable(CLoggerApp::VersionText()));
        return 0;
    case CLoggerApp::EarlyRequest::None:
        break;
    }

    QApplication qapp(argc, argv);
    CLoggerApp::Options options;
    QString error;
    if (!CLoggerApp::ParseArguments(QCoreApplication::arguments(), options, error)) {
        std::fprintf(stderr, "tessaview: %s\n\n%s", qPrintable(error), qPrintable(CLoggerApp::UsageText()));
        return 2;
    }
    if (options.help) {
        std::printf("%s", qPrintable(CLoggerApp::UsageText()));
        return 0;
    }
    if (options.version) {
        std::printf("%s", qPrintable(CLoggerApp::VersionText()));
        return 0;
    }
    CLoggerApp app;
    if (!app.InitInstance(options))
        return 1;
    return app.Run();
}
