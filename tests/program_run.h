// Runs the built program (TARNSCOPE_EXE, defined by the test's build) to its
// end, the way a user starts it from a shell.
#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

struct ProgramRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the program in folder. asOrdinaryUser: when the tests run as root,
// the program runs as "nobody", so that file permissions hold for it.
inline ProgramRun runProgram(const std::string& folder, const QStringList& arguments,
                             bool asOrdinaryUser = false)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder));
    if (asOrdinaryUser && ::geteuid() == 0)
        process.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", TARNSCOPE_EXE} +
                                     arguments);
    else
        process.start(TARNSCOPE_EXE, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << "the program did not end";
    ProgramRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}
