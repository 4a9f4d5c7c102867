// Text in the tables is stored in the table's code page (Windows-1252 in every
// installation we know of); the program works in Unicode. This is the one place
// that converts.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace store {

// Code-page bytes of the DBF header.
constexpr std::uint8_t kCodePageWindows1252 = 0x03;

// Decodes stored bytes. Windows-1252 is used for 0x03 and for an unmarked table
// (0x00); other code-page marks are decoded as Windows-1252 too, which keeps
// ASCII exact.
QString decodeText(std::string_view bytes, std::uint8_t codePage = kCodePageWindows1252);

// Encodes for storage. Characters the code page cannot hold become '?', and
// *lossy (when given) is set.
std::string encodeText(const QString &text, std::uint8_t codePage = kCodePageWindows1252,
                       bool *lossy = nullptr);

}  // namespace store
