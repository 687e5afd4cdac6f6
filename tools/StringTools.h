#pragma once

#include "tools/StringToolsErrors.h"

#include <string>

namespace Tools {
namespace StringTools {

// Code pages of the conversions: UTF-8, and the system's ANSI code page (UTF-8 where
// the platform has no other).
const unsigned int Utf8CodePage = 65001;
const unsigned int AnsiCodePage = 0;

// Conversions between wide and narrow text. They stop at the first NUL of the input,
// answer false when the input cannot be converted and leave the output alone then.
// Invalid UTF-8, lone surrogates and code points past U+10FFFF cannot be converted.
bool WideToNarrow(const std::wstring& in, std::string& out, unsigned int codePage);
bool NarrowToWide(const std::string& in, std::wstring& out, unsigned int codePage);
bool WideToUtf8(const std::wstring& in, std::string& out);
bool Utf8ToWide(const std::string& in, std::wstring& out);
bool WideToAnsi(const std::wstring& in, std::string& out);
bool AnsiToWide(const std::string& in, std::wstring& out);

// Throw Error with the last-error code and a description when the conversion fails.
std::string ConvertToUtf8(const std::wstring& text);
std::wstring ConvertToUtf16(const std::string& text);

void ToLower(std::wstring& text);
void ToUpper(std::wstring& text);

// White space as the default locale classifies it.
void TrimLeft(std::wstring& text);
void TrimRight(std::wstring& text);
void Trim(std::wstring& text);

// Every leading / trailing copy of one character.
void TrimLeft(std::wstring& text, wchar_t c);
void TrimRight(std::wstring& text, wchar_t c);
void Trim(std::wstring& text, wchar_t c);

// Left to right, non-overlapping; an empty search text replaces nothing.
void ReplaceAll(std::wstring& text, const std::wstring& search, const std::wstring& replacement,
                bool caseSensitive);
void ReplaceChar(std::wstring& text, wchar_t from, wchar_t to);
// Replaces each of \ / : * ? " < > | by the replacement text.
void ReplaceIllegalFileNameChars(std::wstring& text, const std::wstring& replacement);

// Negative, 0 or positive, like the runtime's case-insensitive wide comparison.
int CompareNoCase(const std::wstring& first, const std::wstring& second);
bool EqualsNoCase(const std::wstring& first, const std::wstring& second);
// Position of the first case-insensitive occurrence at or after start, else npos.
std::wstring::size_type FindNoCase(const std::wstring& text, const std::wstring& search,
                                   std::wstring::size_type start);
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix);
bool StartsWith(const std::wstring& text, const std::wstring& prefix);

} // namespace StringTools
} // namespace Tools
