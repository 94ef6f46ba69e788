/*
 * Keeps a registry-like store in an INI file, where backslash key paths become nested settings
 * groups. A read walks the groups with openKey, decodes the type prefix in queryValue and formats
 * the result in GetKeyValue; both writers add a prefix and go through writeValue. Reads and writes
 * each build their own QSettings on StorePath(), so the path in gStore is the only state kept here
 * between calls.
 */
#include "platform/registry/registry.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <optional>
#include <vector>

namespace registry {

namespace {

QString gStore;

constexpr int kReadBuffer = 1024;  // characters the reader offers for one value

// A root outside these five gives an empty name, which openKey and writeValue both refuse.
QString rootName(HKEY root) {
    switch (root) {
        case HKEY_CLASSES_ROOT:
            return QStringLiteral("HKEY_CLASSES_ROOT");
        case HKEY_CURRENT_USER:
            return QStringLiteral("HKEY_CURRENT_USER");
        case HKEY_LOCAL_MACHINE:
            return QStringLiteral("HKEY_LOCAL_MACHINE");
        case HKEY_USERS:
            return QStringLiteral("HKEY_USERS");
        case HKEY_CURRENT_CONFIG:
            return QStringLiteral("HKEY_CURRENT_CONFIG");
        default:
            return {};
    }
}

// Empty parts are dropped, so a leading, doubled or trailing backslash makes no difference.
QStringList keyParts(const QString& keyName) {
    return keyName.split(u'\\', Qt::SkipEmptyParts);
}

struct RawValue {
    uint32_t type = 0;
    QString data;  // one character per stored byte (numbers) or per stored character (text)
};

// Opens root\keyName: enters the settings groups with their stored spelling. False when the
// key does not exist.
bool openKey(QSettings& s, HKEY root, const QString& keyName) {
    QStringList path = keyParts(keyName);
    const QString r = rootName(root);
    if (r.isEmpty()) return false;
    path.prepend(r);
    for (const QString& part : path) {
        QString found;
        // Matched level by level, since childGroups lists only the groups directly under the
        // current one; of two spellings that differ only in case, the last listed wins. A failure
        // leaves the groups already entered open, so the caller must not go on using s.
        for (const QString& g : s.childGroups())
            if (g.compare(part, Qt::CaseInsensitive) == 0) found = g;
        if (found.isEmpty()) return false;
        s.beginGroup(found);
    }
    return true;
}

std::optional<RawValue> queryValue(QSettings& s, const QString& valueName) {
    QString found;
    bool have = false;
    for (const QString& k : s.childKeys())
        if (k.compare(valueName, Qt::CaseInsensitive) == 0) found = k, have = true;
    if (!have) return std::nullopt;
    // An unquoted hand-written text with commas reads back as a list.
    const QVariant stored = s.value(found);
    const QString text =
        stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(u',') : stored.toString();

    RawValue v;
    // The prefixes are matched with case, so "DWORD:10" is a plain string.
    if (text.startsWith(QLatin1String("dword:"))) {
        bool ok = false;
        const QString hex = text.mid(6).trimmed();
        // More than 8 digits, no digits or a non-hex character all leave ok false.
        const uint32_t n = hex.size() <= 8 ? hex.toUInt(&ok, 16) : 0;
        if (!ok) return std::nullopt;  // unreadable data: the query fails
        v.type = REG_DWORD;
        // Low byte first: 0x1A2B becomes 2B 1A 00 00.
        for (int i = 0; i < 4; ++i) v.data.append(QChar(char16_t((n >> (8 * i)) & 0xFF)));
    } else if (text.startsWith(QLatin1String("binary:"))) {
        v.type = REG_BINARY;
        v.data = text.mid(7);
    } else {
        v.type = REG_SZ;
        // Only one prefix comes off, so a text stored as "sz:dword:1" reads back as the string
        // "dword:1".
        v.data = text.startsWith(QLatin1String("sz:")) ? text.mid(3) : text;
    }
    return v;
}

QSettings::Status writeValue(HKEY root, const QString& keyName, const QString& valueName,
                             const QString& stored) {
    const QString r = rootName(root);
    if (r.isEmpty() || valueName.isEmpty()) return QSettings::AccessError;
    QSettings s(StorePath(), QSettings::IniFormat);
    QStringList path = keyParts(keyName);
    path.prepend(r);
    path.append(valueName);
    s.setValue(path.join(u'/'), stored);
    // Writes the file now, so the status returned covers the write itself.
    s.sync();
    return s.status();
}

}  // namespace

bool GetKeyValue(HKEY root, const QString& keyName, const QString& subKeyRef, QString& value) {
    QSettings s(StorePath(), QSettings::IniFormat);
    if (s.status() != QSettings::NoError || !openKey(s, root, keyName)) {
        value.clear();
        return false;
    }
    const auto raw = queryValue(s, subKeyRef);
    // Measured with the NUL still on: 1023 characters and a terminator fit, 1024 and a terminator
    // do not.
    if (!raw || raw->data.size() > kReadBuffer) {
        value.clear();
        return false;
    }

    // The reader takes the returned length n and drops the n-th character when it is a NUL,
    // which is meant for a string's terminator but also drops a number's zero top byte.
    QString data = raw->data;
    if (!data.isEmpty() && data.back() == QChar(0)) data.chop(1);

    if (raw->type == REG_SZ) {
        value = data;
    } else if (raw->type == REG_DWORD) {
        QString hex;
        // Bytes are not padded to two digits: 0x1A2B has lost its top zero byte by now, so 00, 1A,
        // 2B give "&h01A2B" when value came in empty.
        for (qsizetype i = data.size() - 1; i >= 0; --i)
            hex += QString::number(data.at(i).unicode(), 16).toUpper();
        value = QStringLiteral("&h") + value + hex;
    }
    return true;
}

bool SetStringValue(HKEY root, const QString& keyName, const QString& valueName, const QString& text,
                    bool withTerminatingNul) {
    QString stored = QStringLiteral("sz:") + text;
    if (withTerminatingNul) stored.append(QChar(0));
    return writeValue(root, keyName, valueName, stored) == QSettings::NoError;
}

bool SetDwordValue(HKEY root, const QString& keyName, const QString& valueName, uint32_t value) {
    return writeValue(root, keyName, valueName,
                      QStringLiteral("dword:%1").arg(value, 8, 16, QLatin1Char('0'))) == QSettings::NoError;
}

void SetStore(const QString& path) {
    gStore = path;
}

QString StorePath() {
    if (!gStore.isEmpty()) return gStore;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/luxbench/registry.ini");
}

}  // namespace registry
