// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/EndingSignals.h"
#include "platform/OldCopies.h"
#include "platform/ProcessInfo.h"
#include "platform/ThreadRoom.h"
#include "qt/QtPlatform.h"
#include "qt/QtTranslations.h"
#include "settings/SettingsFile.h"
#include "shell/frmMain.h"

namespace {

std::string usageText(const std::string& iniFile) {
    return "Usage: veldran [FILE]\n"
           "       veldran -- FILE\n"
           "       veldran -h | --help | --version\n"
           "\n"
           "Opens FILE in a window that shows its bytes as Shift_JIS text, one cell per byte.\n"
           "All the arguments together are the file name, joined with single blanks:\n"
           "\"veldran my file.bin\" opens \"my file.bin\". An argument that starts with \"-\"\n"
           "is an option, and one the program does not know is refused; after a first \"--\"\n"
           "the rest is the file name even when it looks like an option.\n"
           "\n"
           "  -h, --help  print this text and exit (only as the sole argument)\n"
           "  --version   print the program's version and exit (only as the sole argument)\n"
           "\n"
           "Settings are read, never written, from the file beside the program:\n"
           "  " +
           iniFile +
           "\n"
           "See veldran(1) for its keys.\n";
}

// 0 once the whole text is out, 1 when it could not be written (a closed pipe, a full disk).
int print(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written) return 0;
    std::fputs("veldran: cannot write to the standard output\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit must fail as an error the save reports, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before any other thread exists (Qt starts its own), so that a signal taken on any of them
    // waits for a save to end.
    veldran::takeEndingSignals();

    // Before QApplication, which removes the arguments it knows and wants a display.
    const veldran::StartRequest request = veldran::parseCommandLine(argc, argv);
    switch (request.action) {
        case veldran::StartAction::ShowHelp:
            return print(usageText(
                veldran::InAppDir(veldran::executableDirectory(), veldran::kIniFileName)));
        case veldran::StartAction::ShowVersion:
            return print(std::string(veldran::kProgramTitle) + " " VELDRAN_VERSION "\n");
        case veldran::StartAction::Refuse:
            // As other command-line programs do: a usage error, told apart from a failure.
            std::fputs(request.refusal.c_str(), stderr);
            return 2;
        case veldran::StartAction::OpenFile:
            break;
    }

    // Qt waits for ever where its own threads cannot start; better to say so and end.
    if (const int error = veldran::threadStartError(veldran::kThreadsNeeded); error != 0) {
        std::fprintf(stderr,
                     "veldran: cannot start the threads it needs: %s (is the limit of processes, "
                     "ulimit -u, too low?)\n",
                     std::strerror(error));
        return 1;
    }

    veldran::ProcessInfo process;
    process.appDirectory = veldran::executableDirectory();
    process.commandLine = request.fileName;
    process.recordFolder = veldran::stateFolderName().value_or("");

    QApplication app(argc, argv);
    // Qt's own buttons and dialogs in the program's language, before any widget exists.
    veldran::loadQtTranslations(app);
    QApplication::setApplicationName(QString::fromUtf8(veldran::kProgramTitle));
    QApplication::setApplicationVersion(QStringLiteral(VELDRAN_VERSION));
    // Lets the desktop match the window to its entry, and so to the icon the entry names.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELDRAN_APP_ID));

    veldran::QtPlatform platform;
    veldran::frmMain form(platform, process);
    form.Form_Load();
    platform.show();
    return QApplication::exec();
}
