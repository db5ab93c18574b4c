// format_byte_size.
#include "install/byte_size.h"

#include <cmath>
#include <cstdio>

namespace jev::install {

namespace {

// Rounds first, then trims the printed text: 1.46484375 with 2 decimals becomes 146 / 100, prints
// as "1.46" and keeps both digits, while "1.50" shrinks to "1.5".
std::string shortest(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(value * scale) / scale;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals, rounded);
  std::string out = text;
  // Zeros are cut only behind a point; without this check "100" printed with 0 decimals would
  // shrink to "1".
  if (out.find('.') != std::string::npos) {
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
  }
  return out;
}

}  // namespace

std::string format_byte_size(std::int64_t bytes, int decimals) {
  // Units change at powers of ten but divide by powers of 1024, so 1000 has 4 digits and gives
  // "0.98KB". The minus sign is not counted.
  const std::size_t digits = std::to_string(bytes < 0 ? -bytes : bytes).size();
  const double value = static_cast<double>(bytes);
  if (digits >= 13) return shortest(value / 1099511627776.0, decimals) + "TB";
  if (digits >= 10) return shortest(value / 1073741824.0, decimals) + "GB";
  if (digits >= 7) return shortest(value / 1048576.0, decimals) + "MB";
  if (digits >= 4) return shortest(value / 1024.0, decimals) + "KB";
  return std::to_string(bytes) + "B";
}

}  // namespace jev::install
