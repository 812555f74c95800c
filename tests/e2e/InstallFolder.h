// A temporary install folder under the build folder (trust checks refuse the
// world-writable temporary folder): a program with what it finds beside
// itself — Resources/, the telemetry library and its sender. The program
// keeps its scan records, logs and search history there.
#pragma once

#include <QStringList>

class QProcess;

#include <string>

#include "TestFolder.h"

struct tagProgramRun {
    bool finished = false;
    int exitCode = -1;
    std::string output;
};

class CInstallFolder {
public:
    // program: placed as "tolvarecmac"; the rest comes from the built
    // program's folder.
    explicit CInstallFolder(const std::string& program);

    bool Made() const { return m_made; }
    const std::string& Path() const { return m_folder.Path(); }
    std::string Program() const { return m_folder.File("tolvarecmac"); }
    std::string File(const std::string& name) const { return m_folder.File(name); }

    // Runs the program here with arguments, the disk images offered, until
    // it ends; its screenshots land with the other tests'.
    tagProgramRun Run(const QStringList& arguments, const std::string& images, int patienceMs) const;
    // Starts the program here as Run does, without waiting.
    void Start(QProcess& program, const QStringList& arguments, const std::string& images) const;

private:
    CTestFolder m_folder;
    bool m_made = false;
};

// A folder for the walks' disks and destinations under the build folder.
std::string WalkScratchRoot();
