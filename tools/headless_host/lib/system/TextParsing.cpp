/*
 * Parses text strictly. Each parser trims blanks and rejects any character outside its allowed set
 * before calling strtod or strtol. It then requires that the whole text was consumed and the
 * result is finite and in range. ParseSize splits at the first x and parses each side with
 * ParseInteger.
 */
#include "system/TextParsing.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ffglhost {

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(blanks);
  // last cannot be npos once a non-blank was found: "  a b " gives first 2, last 4, and "a b".
  return text.substr(first, last - first + 1);
}

bool ParseNumber(const std::string& text, double& value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return false;
  // strtod also reads "nan", "inf" and hexadecimal floats; a parameter value is
  // a plain decimal number, so anything with letters other than an exponent fails.
  for (char c : trimmed)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(trimmed.c_str(), &end);
  // The filter still lets through "1e" or "--1", which stop strtod early and fail the end test;
  // ERANGE rejects "1e400" and "1e-400".
  if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool ParseInteger(const std::string& text, long minimum, long maximum, long& value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return false;
  // Only a leading minus is allowed, so "+5" and "5-" fail here; a lone "-" passes but strtol
  // consumes nothing and the end test rejects it.
  for (size_t i = 0; i < trimmed.size(); ++i)
    if (!(trimmed[i] >= '0' && trimmed[i] <= '9') && !(i == 0 && trimmed[i] == '-')) return false;
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(trimmed.c_str(), &end, 10);
  if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE) return false;
  if (parsed < minimum || parsed > maximum) return false;
  value = parsed;
  return true;
}

bool ParseSize(const std::string& text, int& width, int& height) {
  // Splits at the first x or X: for "640x360x2" the height is "360x2", which fails; blanks around
  // either side are trimmed by ParseInteger.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  long w = 0, h = 0;
  if (!ParseInteger(text.substr(0, x), 1, kMaxSide, w) || !ParseInteger(text.substr(x + 1), 1, kMaxSide, h))
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace ffglhost
