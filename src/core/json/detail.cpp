/*
 * Turns a finite double into its sign, shortest digits and decimal exponent by printing it in
 * scientific form and taking that text apart.
 */
#include "core/json/detail.h"

#include <charconv>
#include <cstdlib>

namespace talvo_browser::core::json::detail {

Decimal shortest_decimal(double value) {
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  Decimal d;
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < res.ptr && *p != 'e'; ++p) {
    // 1500 prints as 1.5e+03: digits 15, count 2, exponent 3.
    if (*p != '.') d.digits[d.count++] = *p;
  }
  ++p;  // 'e'
  bool negative_exponent = *p == '-';
  ++p;  // the exponent's sign is always written
  int e = 0;
  for (; p < res.ptr; ++p) e = e * 10 + (*p - '0');
  d.exponent = negative_exponent ? -e : e;
  return d;
}

}  // namespace talvo_browser::core::json::detail
