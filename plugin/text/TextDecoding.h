#pragma once

#include <windows.h>

#include <string>

namespace corvane {

// The code page of a character set's name as answers and scripts name it (any case:
// "utf-8", "iso-8859-1", "windows-1252", "cp850", "shift_jis"...); 0 for one it does not know.
UINT CodePageOf(const std::wstring& charset);

// The `charset` parameter of a Content-Type value, without quotes; empty when there is none.
std::wstring CharsetOf(const std::string& contentType);

// UTF-16 in either byte order: no code page the system converts from, so decoded here.
const UINT CodePageUtf16 = 1200;
const UINT CodePageUtf16BigEndian = 1201;

// Bytes of text in `codePage` as wide characters: a byte order mark at the start is dropped, and
// bytes that are no character of the code page become U+FFFD. UTF-16's mark (FF FE, FE FF) also
// tells UTF-8 and UTF-16 text its byte order. False when the system cannot convert from that code
// page.
bool DecodeText(const std::string& bytes, UINT codePage, std::wstring& text);

// The text of an answer: in `codePage`, else the charset its Content-Type names, else UTF-8.
// False when it is no text a script can hold (it cannot be decoded, or holds a NUL).
bool DecodeAnswer(const std::string& body, const std::string& contentType, UINT codePage, std::wstring& text);

// Wide text as UTF-8; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(const std::wstring& text);

} // namespace corvane
