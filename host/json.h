// JSON string literals of the texts the writers hold: UTF-8, or the filters'
// 8-bit bytes read as ISO-8859-1.
#pragma once
#include <string>
#include <string_view>

// JSON string literal of UTF-8 text: quotes, backslashes and the control
// characters escaped, everything else as it is.
std::string JsonUtf8(const std::string& utf8);
// JSON string literal of 8-bit text whose byte n stands for U+00nn.
std::string JsonLatin1(const std::string& bytes);
// The same literals appended to out.
void AppendJsonUtf8(std::string& out, std::string_view utf8);
void AppendJsonLatin1(std::string& out, std::string_view bytes);
