// The program's title, version and description, as the about box shows them. The program
// start sets them; until then they come from the application object.
#pragma once

#include <QString>

namespace win {

struct ProgramInfo {
    QString title;
    int major = 0;
    int minor = 0;
    int revision = 0;
    QString description;
};

void SetProgramInfo(const ProgramInfo& info);
ProgramInfo Program();

}  // namespace win
