// Starts the main program that lies beside the launcher with administrator
// rights, giving it the installed path and the marker by which it knows that
// it runs elevated, and waits for nothing. Run as root, it starts the program
// itself, with the same arguments and environment, and asks nobody.
#pragma once

#include <ostream>
#include <string>

class CMainProgramLaunch {
public:
    static constexpr const char* kMainProgramName = "tolvarecmac";
    static constexpr const char* kAuthorMarker = "AuthorInit";

    // ownPath: the launcher's own file; installedPath: where an installation
    // puts the main program, handed on even when this copy lies elsewhere.
    CMainProgramLaunch(std::string ownPath, std::string installedPath);

    // The main program in the launcher's folder; "" when the own path is unknown.
    std::string MainProgram() const;

    // Asks for the rights and starts the main program; the launcher's exit
    // status. A missing main program or an elevator that cannot start gives
    // 1 and a line on errors; the user's answer to the prompt is not awaited,
    // so a refusal is silent and still 0.
    int Run(std::ostream& errors) const;

private:
    int StartElevated(const std::string& program, std::ostream& errors) const;
    int StartDirectly(const std::string& program, std::ostream& errors) const;

    std::string m_ownPath;
    std::string m_installedPath;
};
