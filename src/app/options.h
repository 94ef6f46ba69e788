// The command line and the settings file luxbench.conf.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace app {

struct Options {
    enum class Adapter { Sim, Usb } adapter = Adapter::Sim;
    uint16_t vendorId = 0x1234;  // placeholder until the board's real id is configured
    QString simTraceFile;
    bool simTraceTimes = false;
};

struct ParseResult {
    std::optional<Options> options;  // nullopt: stop with exitCode
    int exitCode = 0;
    QString message;  // help text or error, for the caller to print
};

// Settings file in the user's config folder; an absent file gives the defaults.
QString SettingsPath();

// args includes the program name. settingsPath may be empty (no settings file).
ParseResult ParseCommandLine(const QStringList& args, const QString& settingsPath);

// "0x2005", "2005", "&H2005" -> 0x2005; nullopt when not a 16-bit hex number.
std::optional<uint16_t> ParseVendorId(const QString& text);

}  // namespace app
