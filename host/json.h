// JSON string literals of the texts the writers hold: UTF-8, or the filters'
// 8-bit bytes read as ISO-8859-1.
#pragma once
#include <cstddef>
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

// The room writing the literal of a text of size bytes needs: six bytes a
// byte at most (\u001f), the quotes, and sixteen bytes past the literal's
// end that the writing may use as scratch.
constexpr std::size_t JsonLiteralBound(std::size_t size) { return 6 * size + 2 + 16; }
// The same literals written at out, which has room for
// JsonLiteralBound(text.size()) bytes; they answer the literal's end.
char* WriteJsonUtf8(char* out, std::string_view utf8);
char* WriteJsonLatin1(char* out, std::string_view bytes);
// The same by the steps every processor has, which the two above take where
// the processor cannot shuffle bytes; for the tests to compare.
char* WriteJsonWithoutShuffle(char* out, std::string_view text, bool latin1);

// The ways of writing those literals, for the tests to compare: the steps
// every processor has, byte shuffles (SSSE3), and the shuffles in AVX's
// encoding. WriteJsonUtf8 and WriteJsonLatin1 take the last one the
// processor has.
enum class JsonSteps { Portable, Shuffle, ShuffleAvx };
// Whether this build and processor have them.
bool HasJsonSteps(JsonSteps steps);
// The literal by those steps, which must be there.
char* WriteJsonBy(JsonSteps steps, char* out, std::string_view text, bool latin1);
