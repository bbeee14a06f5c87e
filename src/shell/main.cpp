#include <QApplication>

#include <csignal>

#include "platform/ProcessInfo.h"
#include "platform/qt/QtPlatform.h"
#include "shell/frmMain.h"

int main(int argc, char** argv) {
    // A write past the file-size limit must fail as an error the save reports, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);

    veldran::ProcessInfo process;
    process.appDirectory = veldran::executableDirectory();
    // Taken before QApplication removes the arguments it understands.
    process.commandLine = veldran::joinArguments(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(veldran::kProgramTitle));

    veldran::QtPlatform platform;
    veldran::frmMain form(platform, process);
    form.Form_Load();
    platform.show();
    return QApplication::exec();
}
