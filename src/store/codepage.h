// Text in the tables is stored in the table's code page, the mark in byte 29 of
// its header (Windows-1252 in every installation of ours; tables brought from
// elsewhere carry others); the program works in Unicode. This is the one place
// that converts.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace store {

// Code-page bytes of the DBF header.
constexpr std::uint8_t kCodePageWindows1252 = 0x03;

// Decodes stored bytes by the code-page mark. Windows-1252 serves 0x03 and an
// unmarked table (0x00); a mark whose code page has no converter here (895
// Kamenicky, 620 Mazovia) is decoded as Windows-1252, which keeps ASCII exact.
QString decodeText(std::string_view bytes, std::uint8_t codePage = kCodePageWindows1252);

// Encodes for storage. Characters the code page cannot hold become '?', and
// *lossy (when given) is set; so does every non-ASCII character for a code
// page without a converter.
std::string encodeText(const QString &text, std::uint8_t codePage = kCodePageWindows1252,
                       bool *lossy = nullptr);

// The characters of text the code page cannot hold, each once, in the order
// they first appear; empty when it can hold all of it.
QString charactersNotIn(const QString &text, std::uint8_t codePage = kCodePageWindows1252);
// The code page's name as users know it ("Windows-1252 (Western European)").
QString codePageName(std::uint8_t codePage);

}  // namespace store
