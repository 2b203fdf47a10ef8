#include <QFileInfo>
#include <QStandardPaths>

#include "LibreOffice.h"

namespace office {

std::string FindOfficeProgram()
{
    QString found = QStandardPaths::findExecutable("soffice");
    if (found.isEmpty() && QFileInfo::exists("/usr/lib/libreoffice/program/soffice"))
        found = "/usr/lib/libreoffice/program/soffice";
    if (found.isEmpty())
        return {};
    // The launcher: it starts the office again when a new profile asks for that.
    return found.toStdString();
}

} // namespace office
