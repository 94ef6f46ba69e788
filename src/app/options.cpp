/*
 * Turns the command line and an optional settings file into either a set of options or an exit
 * code with a message. ParseCommandLine checks syntax, help and stray arguments first, then reads
 * the file, then applies the flags, so a vendor id on the command line replaces the one from the
 * file. Both ids go through ParseVendorId. The first problem ends the parse with code 2, and help
 * ends it with 0.
 */
#include "app/options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace app {

QString SettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/luxbench.conf");
}

std::optional<uint16_t> ParseVendorId(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) || t.startsWith(QStringLiteral("&H"), Qt::CaseInsensitive))
        t = t.mid(2);
    // The length is tested after the prefix is gone: "&H12ab" leaves "12ab" and gives 4779, while
    // "0x01234" has five digits and is refused despite its small value.
    if (t.isEmpty() || t.size() > 4) return std::nullopt;
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok || v > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(v);
}

ParseResult ParseCommandLine(const QStringList& args, const QString& settingsPath) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("luxbench: evaluation program for Tessaron I2C light sensors"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption adapter(QStringLiteral("adapter"),
                                     QStringLiteral("Adapter board: sim (simulated, default) or usb (a real board)."),
                                     QStringLiteral("sim|usb"));
    const QCommandLineOption vendor(QStringLiteral("vendor-id"),
                                    QStringLiteral("USB vendor id of the adapter board, hex (default 0x1234, or "
                                                   "vendor-id in luxbench.conf)."),
                                    QStringLiteral("HEX"));
    const QCommandLineOption trace(QStringLiteral("sim-trace"),
                                   QStringLiteral("Write every USB kit event (requests, replies, attach, detach) "
                                                  "to FILE."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption times(QStringLiteral("sim-trace-times"),
                                   QStringLiteral("Prefix each trace line with the milliseconds since start."));
    p.addOption(help);
    p.addOption(adapter);
    p.addOption(vendor);
    p.addOption(trace);
    p.addOption(times);

    ParseResult r;
    // parse() only reports errors, where process() would print them and end the program itself, so
    // the caller decides what to do with the message.
    if (!p.parse(args)) {
        r.exitCode = 2;
        r.message = p.errorText() + QStringLiteral("\nTry --help.");
        return r;
    }
    // Help is tested before any option value, so it still works next to a bad --adapter; an
    // unknown option has already failed above.
    if (p.isSet(help)) {
        r.exitCode = 0;
        r.message = p.helpText();
        return r;
    }
    if (!p.positionalArguments().isEmpty()) {
        r.exitCode = 2;
        r.message = QStringLiteral("unexpected argument: ") + p.positionalArguments().first() +
                    QStringLiteral("\nTry --help.");
        return r;
    }

    Options o;
    // An empty path or a missing file is no error and leaves the default vendor id in place.
    if (!settingsPath.isEmpty() && QFileInfo::exists(settingsPath)) {
        QSettings s(settingsPath, QSettings::IniFormat);
        if (s.contains(QStringLiteral("vendor-id"))) {
            const QString v = s.value(QStringLiteral("vendor-id")).toString();
            auto id = ParseVendorId(v);
            // A bad id in the file stops the start even when --vendor-id is given, because the
            // file is read first.
            if (!id) {
                r.exitCode = 2;
                r.message = QStringLiteral("invalid vendor-id \"") + v + QStringLiteral("\" in ") + settingsPath +
                            QStringLiteral(": expected a hex number 0 to FFFF");
                return r;
            }
            o.vendorId = *id;
        }
    }
    if (p.isSet(adapter)) {
        const QString a = p.value(adapter);
        if (a == QStringLiteral("sim")) {
            o.adapter = Options::Adapter::Sim;
        } else if (a == QStringLiteral("usb")) {
            o.adapter = Options::Adapter::Usb;
        } else {
            r.exitCode = 2;
            r.message = QStringLiteral("invalid --adapter \"") + a + QStringLiteral("\": expected sim or usb");
            return r;
        }
    }
    if (p.isSet(vendor)) {
        auto id = ParseVendorId(p.value(vendor));
        if (!id) {
            r.exitCode = 2;
            r.message = QStringLiteral("invalid --vendor-id \"") + p.value(vendor) +
                        QStringLiteral("\": expected a hex number 0 to FFFF");
            return r;
        }
        o.vendorId = *id;
    }
    o.simTraceFile = p.value(trace);
    o.simTraceTimes = p.isSet(times);
    // An option that was not given has an empty value, so this catches both a missing --sim-trace
    // and one with an empty name.
    if (o.simTraceTimes && o.simTraceFile.isEmpty()) {
        r.exitCode = 2;
        r.message = QStringLiteral("--sim-trace-times needs --sim-trace FILE");
        return r;
    }
    // Reached only when every check has passed; the early returns never fill in the options.
    r.options = o;
    return r;
}

}  // namespace app
