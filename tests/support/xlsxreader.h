#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace quillon::test {

// What a real spreadsheet reader (Debian's python3-openpyxl) finds in a workbook.
struct WorkbookContents {
  bool opened = false;
  std::map<std::string, std::string> text;  // cell reference ("A1") -> its text
  std::set<std::string> numbers;            // cells that hold numbers instead of text
  std::set<std::string> bold;               // cells in bold
  std::set<std::string> merges;             // merged ranges ("A1:Q1")
  std::map<std::string, double> widths;     // column letter -> width
};

// Copies one part of the workbook at `path` as it is stored ("xl/worksheets/sheet1.xml") to the
// file `out`; false when the workbook or the part cannot be read.
inline bool copyWorkbookPart(const std::string& path, const std::string& part,
                             const std::string& out) {
  const std::string command =
      "/usr/bin/python3 -c 'import sys, zipfile; "
      "open(sys.argv[3], \"wb\").write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' '" +
      path + "' '" + part + "' '" + out + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

inline WorkbookContents readWorkbook(const std::string& path) {
  WorkbookContents out;
  const std::string command = std::string("/usr/bin/python3 '") + QUILLON_FIXTURES +
                              "/../support/xlsxdump.py' '" + path + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::string all;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) all.append(buf, n);
  out.opened = ::pclose(pipe) == 0;
  std::istringstream lines(all);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind, ref;
    in >> kind >> ref;
    if (kind == "cell") {
      int isBold = 0;
      std::string type;
      in >> isBold >> type;
      std::string value;
      std::getline(in, value);
      if (!value.empty() && value.front() == ' ') value.erase(0, 1);
      out.text[ref] = value;
      if (isBold) out.bold.insert(ref);
      if (type == "n") out.numbers.insert(ref);
    } else if (kind == "merge") {
      out.merges.insert(ref);
    } else if (kind == "width") {
      double w = 0;
      in >> w;
      out.widths[ref] = w;
    }
  }
  return out;
}

}  // namespace quillon::test
