// Any bytes as a script file: the loader must not crash, and every row it makes must be one
// the script window can run without reading outside its tables or its transfer buffer.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "windows/scriptfile.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t writeAddr = size ? data[0] : 0x88;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const win::ScriptLoadResult r = win::ParseScript(bytes, writeAddr);

    check(r.rows.size() <= static_cast<size_t>(win::kScriptMaxLines), "at most 1000 rows");
    check(r.status != win::ScriptLoadResult::Status::NotText || r.rows.empty(),
          "a refused file loads nothing");
    int reads = 0;
    for (size_t i = 0; i < r.rows.size(); ++i) {
        const win::ScriptRow& row = r.rows[i];
        check(row.line == win::ScriptLineNumber(static_cast<int>(i) + 1), "rows numbered in order");
        check(row.RegByteCount >= 0 && row.WriteByteCount >= 0 && row.ReadByteCount >= 0,
              "counts not negative");
        // A count never asks for more bytes than its text can give (a last single digit is one).
        check(row.RegByteCount <= (row.reg.size() + 1) / 2 + 1, "register count fits its text");
        check(row.WriteByteCount <= (row.dataWr.size() + 1) / 2 + 1, "write count fits its text");
        check(row.ReadByteCount <= (row.dataRd.size() + 1) / 2 + 1, "read count fits its text");
        check(row.reg.size() <= win::kScriptMaxLineChars + 1, "fields within the line limit");
        check(row.address.size() <= 2, "address texts of at most two characters");
        if (row.actRd == QStringLiteral("--")) ++reads;
    }
    check(reads == r.ReadStepCount, "read steps counted once each");
    (void)win::IsNumericText(QString::fromLatin1(bytes.left(64)));
    return 0;
}
