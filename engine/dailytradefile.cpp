/*
 * Builds the name of a day's trade file from a date pattern and finds that file in a folder. The
 * name is matched exactly first, then without regard to case, so a file is found even where the
 * file system distinguishes case.
 */
#include "dailytradefile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quillon {

namespace {

// Only the last two digits are kept: 2007 gives "07".
std::string twoDigits(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02u", v % 100);
  return buf;
}

// Only the text is lowered, so token must be given in lower case.
bool startsWithNoCase(const std::string& text, size_t at, const char* token) {
  for (size_t i = 0; token[i] != '\0'; ++i) {
    if (at + i >= text.size()) return false;
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != token[i]) return false;
  }
  return true;
}

bool equalNoCase(const std::string& a, const std::string& b) {
  // The size test comes first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string FormatDatePattern(const std::string& pattern, const Date& day) {
  const int year = static_cast<int>(day.year());
  const unsigned month = static_cast<unsigned>(day.month());
  const unsigned dayOfMonth = static_cast<unsigned>(day.day());
  std::string out;
  size_t i = 0;
  while (i < pattern.size()) {
    // The longer token is tried before "yy", or 2007 would come out as "0707". For 5 March 2007
    // "ddmmyyyy" gives "05032007"; a character that starts no token is copied as it is.
    if (startsWithNoCase(pattern, i, "yyyy")) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d", year);
      out += buf;
      i += 4;
    } else if (startsWithNoCase(pattern, i, "yy")) {
      out += twoDigits(static_cast<unsigned>(year));
      i += 2;
    } else if (startsWithNoCase(pattern, i, "dd")) {
      out += twoDigits(dayOfMonth);
      i += 2;
    } else if (startsWithNoCase(pattern, i, "mm")) {
      out += twoDigits(month);
      i += 2;
    } else {
      out += pattern[i];
      ++i;
    }
  }
  return out;
}

std::string DailyTradeFileName(const std::string& pattern, const Date& day) {
  return FormatDatePattern(pattern, day) + "TRD.TXT";
}

std::optional<std::string> FindTradeFile(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exact = fs::path(folder) / name;
  if (fs::is_regular_file(exact, ec)) return exact.string();
  std::optional<std::string> best;
  std::string bestName;
  // A folder that cannot be opened or read further ends the loop through ec, and the best match so
  // far, possibly none, is returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (!equalNoCase(candidate, name)) continue;
    // A separate error code, so that one entry whose type cannot be read is skipped without ending
    // the walk.
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    // Directory order is unspecified, so the smallest name in byte order wins: "TRD.TXT" before
    // "trd.txt".
    if (!best || candidate < bestName) {
      best = it->path().string();
      bestName = candidate;
    }
  }
  return best;
}

}  // namespace quillon
