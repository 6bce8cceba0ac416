// The program folder: where Logger.ini, the Logfiles folder and the archive
// file live, settled the same way for the window and the command line.
#pragma once

#include <QString>

// The folder that holds Logger.ini and Logfiles/, ending with "/": an
// explicit home (--home), else the TESSAVIEW_HOME environment value, else the
// program's own folder when it is writable and not an installed copy's, else
// the per-user data folder. The folder chosen is made when missing.
QString ResolveProgramFolder(const QString& explicitHome, const QString& environmentHome, const QString& programDir,
                             const QString& userDataDir);

// True when programDir is the bin folder of an install prefix (/usr/bin,
// /usr/local/bin, ~/.local/bin, <prefix>/bin): such a folder is shared by
// many programs and is no place for a log folder, even when it is writable
// (root, or a prefix of one's own). A build tree or an unpacked copy in a
// folder of its own keeps its files beside the program.
bool IsInstalledProgramDir(const QString& programDir);

// The per-user data folder of the program
// (~/.local/share/Local AppWizard-Generated Applications/VORNA Logger), the
// same whether or not the application's names are set.
QString UserDataFolder();
