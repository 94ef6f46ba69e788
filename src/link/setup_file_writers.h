// The two setup-file writers of ModApps: the board setup file, read from controls of a window,
// and the register save file, written from the register save tables.
//
// Both write into a temporary file beside the target and put it in place only once every line
// is written, so a write that fails (folder missing, no permission, disk full) leaves the file
// that stood there before untouched, and the caller gets the reason to show or log.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

class QWidget;

namespace lnk {

struct WriteOutcome {
    bool Ok = true;
    QString Message;  // the system's description of the failure; empty on success
};

// Writes the BoardSetupFile from the controls of window, looked up by object name at run time:
// txtIn4out(i), tbGain(i), tbOutenable(i) for i = 0..31 (the index in brackets, as in
// "tbGain(5)"), tbPower, tbOe, txtBroadcastchan, tbBroadcast, tbClamp. A text box gives its
// "text" property, a caption the "text" property, a value the "checked" property. The first
// control that is missing ends the file there: it then holds the lines before it (with no such
// controls, the three comment lines), which is the file's normal content in this program.
WriteOutcome WriteBoardSetupFile(const QString& fileName, const QWidget* window);

struct SaveRegRecord {
    uint8_t RegAddr = 0;
    uint8_t Data = 0;
};

// The register save tables; line numbers run from 1. Nothing in the program fills them, so
// SaveLineCount stays 0 and the saved file is empty.
struct RegisterSaveTables {
    static constexpr int kLines = 256;  // line numbers 1..255
    int32_t SaveLineCount = 0;
    std::array<QString, kLines> SaveLineText;
    std::array<SaveRegRecord, kLines> SaveRegRec;
    std::array<uint8_t, 8> SaveDataBytes{};  // the data bytes of records 5..12
};

RegisterSaveTables& SaveTables();
void ResetSaveTables();

// Writes the register save file from the tables (window is not used). Lines 1..3 and the last
// are the plain line texts; every other line is "<address>h,<data>h,<text>" with two upper-case
// hex digits each. With SaveLineCount 0 the file is created, or emptied, and stays empty. Yields
// to the event loop once per data byte copied and once per line.
WriteOutcome SaveRegisterFile(const QString& fileName, const QWidget* window);

}  // namespace lnk
