// Register setup files (.tsr) of the console: the device address and up to 32 register rows
// of its register panel. No widgets here, so reader and writer can be tested and fuzzed alone.
//
// The reader takes the file as a sequence of fields separated by commas or line ends; a field
// may be enclosed in double quotes (which may enclose commas; "" inside stands for one quote);
// blanks in front of a field are skipped, and after an unquoted one dropped. Field 1 is a title
// (ignored), field 2 the device write address, then per row its address and, when that is not
// empty, its description, write value and read value. Texts are taken as they are.
//
// The writer writes exactly that layout, one row per line, every field quoted, the title and
// address on the first line. Earlier versions wrote three comment lines first: a file that
// begins with their first comment line has its leading comment lines skipped, so those files
// open into the same rows too. Any other file is read from its first line.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

namespace win {

inline constexpr int kSetupRows = 32;
// Longer fields are cut to this (with a log line); no box of the panel needs more.
inline constexpr int kSetupMaxFieldChars = 1024;
// Only this much of a file is read; 32 rows never need more.
inline constexpr qsizetype kSetupMaxFileBytes = 1 << 20;

// The first line of the files earlier versions saved.
inline const QString kSetupHeader1 = QStringLiteral("; I2C_General register setup file");

struct RegisterSetupRow {
    QString adr;    // Reg_Adr(i)
    QString desc;   // Reg_Desc(i)
    QString write;  // txtBWrite(i)
    QString read;   // txtRdByte(i)
};

struct RegisterSetup {
    // False: the file cannot be used and nothing of it may be applied (logLines say why).
    bool ok = false;
    QString title;
    QString address;  // txtI2CAdr
    std::array<RegisterSetupRow, kSetupRows> rows;
    // What the console writes to the log (without line ends).
    std::vector<QString> logLines;
};

// Reads a setup file held in memory (UTF-8, else one character per byte).
RegisterSetup ParseRegisterSetup(const QByteArray& data);
// Reads a setup file; the file is closed again whatever happens.
RegisterSetup ReadRegisterSetupFile(const QString& path);

// The file text for the address and rows, lines ended by CR LF, UTF-8.
QByteArray FormatRegisterSetup(const QString& address, const std::array<RegisterSetupRow, kSetupRows>& rows,
                               const QString& title = QStringLiteral("I2C_General"));
// Writes it through a temporary file that replaces the chosen one only when complete, so a
// failed save (full disk, no permission) leaves the old file as it was. False with a reason.
bool WriteRegisterSetupFile(const QString& path, const QString& address,
                            const std::array<RegisterSetupRow, kSetupRows>& rows, QString* error);

}  // namespace win
