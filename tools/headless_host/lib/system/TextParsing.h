// Strict parsing of the numbers and sizes the command line and the --set
// values carry: the whole text must be consumed and the result finite.
#pragma once
#include <string>

namespace ffglhost {

// A finite decimal number ("0.5", "-2", "1e-3"); surrounding blanks allowed.
bool ParseNumber(const std::string& text, double& value);
// A whole number in [minimum, maximum].
bool ParseInteger(const std::string& text, long minimum, long maximum, long& value);
// The largest side a picture may have.
constexpr int kMaxSide = 16384;
// "640x360": both sides whole numbers from 1 to kMaxSide.
bool ParseSize(const std::string& text, int& width, int& height);

// The text with leading and trailing blanks removed.
std::string Trim(const std::string& text);

// `text` as a JSON string literal, quotes included: quote, backslash and
// control characters escaped.
std::string JsonString(const std::string& text);

}  // namespace ffglhost
