/*
 * Keeps one optional record and hands out copies of it, or builds one from the application object,
 * with an empty description, while none is set.
 */
#include "windows/program_info.h"

#include <QCoreApplication>
#include <QVersionNumber>
#include <optional>

namespace win {

namespace {
std::optional<ProgramInfo>& stored() {
    static std::optional<ProgramInfo> info;
    return info;
}
}  // namespace

void SetProgramInfo(const ProgramInfo& info) {
    stored() = info;
}

ProgramInfo Program() {
    if (stored()) return *stored();
    ProgramInfo p;
    p.title = QCoreApplication::applicationName();
    // "2.5" gives 2, 5 and 0, as missing parts count as zero.
    const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    p.major = v.majorVersion();
    p.minor = v.minorVersion();
    p.revision = v.microVersion();
    return p;
}

}  // namespace win
