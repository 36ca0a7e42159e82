#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace quillon::test {

// The folder of the golden files: tests/fixtures/golden.
inline std::string goldenFolder() { return std::string(QUILLON_FIXTURES) + "/golden"; }

// True when the run is to rewrite the golden files: QUILLON_UPDATE_GOLDEN=1.
inline bool updatingGolden() {
  const char* v = std::getenv("QUILLON_UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

namespace detail {

inline bool readWhole(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Line (from 1) and column (from 1) of byte `offset` of `text`.
inline std::string position(const std::string& text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

inline std::string lineAt(const std::string& text, size_t offset) {
  if (offset > text.size()) offset = text.size();
  const size_t begin = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  const size_t from = (begin == std::string::npos || offset == 0) ? 0 : begin + 1;
  const size_t end = text.find('\n', offset);
  return text.substr(from, (end == std::string::npos ? text.size() : end) - from);
}

}  // namespace detail

// Compares the file at `produced` byte for byte with the golden file `name` (a path relative to
// `folder`, by default tests/fixtures/golden). On a difference the message names the first
// differing byte with its line and both lines. With QUILLON_UPDATE_GOLDEN=1 the golden file is
// written from the produced one (folders as needed) and the check passes, so a deliberate change
// of a format is one run followed by a review of the diff.
//   EXPECT_TRUE(MatchesGolden(out.file("book.xlsx"), "workbook/book.xlsx"));
inline ::testing::AssertionResult MatchesGolden(const std::string& produced,
                                                const std::string& name,
                                                const std::string& folder = goldenFolder()) {
  const std::filesystem::path golden = std::filesystem::path(folder) / name;
  std::string actual;
  if (!detail::readWhole(produced, actual)) {
    return ::testing::AssertionFailure() << "no produced file " << produced;
  }
  if (updatingGolden()) {
    std::error_code ec;
    std::filesystem::create_directories(golden.parent_path(), ec);
    std::ofstream out(golden, std::ios::binary | std::ios::trunc);
    out << actual;
    out.close();
    if (!out) return ::testing::AssertionFailure() << "could not write " << golden.string();
    return ::testing::AssertionSuccess() << "rewrote " << golden.string();
  }
  std::string expected;
  if (!detail::readWhole(golden, expected)) {
    return ::testing::AssertionFailure()
           << "no golden file " << golden.string()
           << " (run the test with QUILLON_UPDATE_GOLDEN=1 to write it, then review it)";
  }
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  std::ostringstream msg;
  msg << produced << " differs from " << golden.string() << " at byte " << at << " ("
      << detail::position(expected, at) << ")";
  if (at >= expected.size() || at >= actual.size()) {
    msg << ": the produced file has " << actual.size() << " bytes, the golden one "
        << expected.size();
  }
  msg << "\n  golden:   " << detail::lineAt(expected, at)
      << "\n  produced: " << detail::lineAt(actual, at);
  return ::testing::AssertionFailure() << msg.str();
}

}  // namespace quillon::test
