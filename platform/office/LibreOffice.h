#pragma once
// LibreOffice behind the office interface: a headless office that this program starts
// with a private user profile and reaches over a named pipe (UNO's remote bridge).

#include <string>

#include "OfficeDocument.h"

namespace office {

struct LibreOfficeOptions {
    // The office program; empty: "soffice" on the path, else where Debian puts it.
    std::string Program;
    // How long the office may take to answer after it was started.
    int StartTimeoutMs = 60000;
};

// The office program that would be started; empty when there is none.
std::string FindOfficeProgram();

class LibreOffice : public IOffice {
public:
    // Starts the office and connects to it; raises OfficeError when it does not answer in time.
    explicit LibreOffice(const LibreOfficeOptions& options = {});
    // Ends the office: it is asked to end, then ended by force; its profile is removed.
    ~LibreOffice() override;
    LibreOffice(const LibreOffice&) = delete;
    LibreOffice& operator=(const LibreOffice&) = delete;

    std::unique_ptr<IDocument> LoadComponentFromURL(const std::string& url,
                                                    const PropertyValues& arguments) override;
    // The office process still runs.
    bool Alive() const;  // the launcher still runs
    int ProcessId() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The office that the program keeps for its prints: started on first use, started anew
// when it has stopped, ended by ShutdownSharedOffice and at the end of the program.
std::shared_ptr<IOffice> SharedOffice(const LibreOfficeOptions& options = {});
void ShutdownSharedOffice();

} // namespace office
