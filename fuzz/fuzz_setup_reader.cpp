// Any bytes as a register setup file: the reader must not crash, and whatever it accepts the
// console can save and open again into the very same rows.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "windows/registersetupfile.h"

namespace {

// Aborting turns a broken rule into a crash that the fuzzer reports together with its input.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const win::RegisterSetup first = win::ParseRegisterSetup(bytes);
    // Refusing the input is a valid outcome, so the run ends here; the checks below apply only to
    // accepted files.
    if (!first.ok) {
        check(!first.logLines.empty(), "a refused file says why");
        return 0;
    }
    for (const win::RegisterSetupRow& row : first.rows) {
        check(row.adr.size() <= win::kSetupMaxFieldChars && row.desc.size() <= win::kSetupMaxFieldChars &&
                  row.write.size() <= win::kSetupMaxFieldChars && row.read.size() <= win::kSetupMaxFieldChars,
              "fields within the limit");
        check(!row.adr.isEmpty() || (row.desc.isEmpty() && row.write.isEmpty() && row.read.isEmpty()),
              "a row without an address holds nothing");
    }

    // The parsed setup is written out and parsed again. Comparing the two parsed forms, not the
    // bytes, allows the saved text to differ from the input in layout.
    const win::RegisterSetup again =
        win::ParseRegisterSetup(win::FormatRegisterSetup(first.address, first.rows));
    // This must hold before the address and rows are compared, since a refused result would make
    // those comparisons meaningless.
    check(again.ok, "a saved file opens again");
    check(again.address == first.address, "the address survives a save");
    for (size_t i = 0; i < first.rows.size(); ++i) {
        // All four texts must match exactly, so a character lost or altered in saving shows up
        // here.
        const win::RegisterSetupRow &a = first.rows[i], &b = again.rows[i];
        check(a.adr == b.adr && a.desc == b.desc && a.write == b.write && a.read == b.read,
              "rows survive a save");
    }
    return 0;
}
