// The system registry as the about box reads it, kept in a settings file (INI format).
//
// A key "SOFTWARE\Microsoft\Shared Tools\MSINFO" under HKEY_LOCAL_MACHINE is the settings group
// HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Shared Tools/MSINFO; each value keeps its type in a
// prefix of its text:
//   sz:<text>         a string; a trailing NUL character (written as \0 by QSettings) is part of
//                     the stored data, as the system stores its strings
//   dword:<hex>       a 32-bit number, up to 8 hex digits ("dword:00000102")
//   binary:<...>      any other type (its data is not read)
// Text without one of these prefixes is a string. Key and value names match without regard
// to case, as in the registry.
#pragma once

#include <QString>
#include <cstdint>

namespace registry {

using HKEY = uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;

// Reads value subKeyRef of key keyName under root into value, as the about box's GetKeyValue
// does, and returns true. A missing key or value (or data longer than the reader's 1024
// characters) gives value = "" and false.
//   String: the stored text, without its last character when that is a NUL.
//   32-bit number: its four bytes, low first, without the highest when that is 0; each
//     character's code from the last to the first in upper-case hex without leading zero is
//     appended to value as the caller passed it in, then "&h" is put in front (258 -> "&h012").
//   Other types: value stays as the caller passed it in.
bool GetKeyValue(HKEY root, const QString& keyName, const QString& subKeyRef, QString& value);

// Writers, for set-up and tests. A string is stored with its terminating NUL unless told
// otherwise.
bool SetStringValue(HKEY root, const QString& keyName, const QString& valueName, const QString& text,
                    bool withTerminatingNul = true);
bool SetDwordValue(HKEY root, const QString& keyName, const QString& valueName, uint32_t value);

// The settings file: by default registry.ini in luxbench's folder of the user's configuration
// folder; an empty path restores that.
void SetStore(const QString& path);
QString StorePath();

}  // namespace registry
