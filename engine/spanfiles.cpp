/*
 * Builds the files a SPAN margin run hands to the calculator, and carries the margins in its
 * result back into the open sheet windows. SpanWorkFilesOf gives the paths, and the position text
 * is put together from TempSheetList and TempSheets before any of it is written. On the way back
 * ReadSpanResultLines feeds lines to a SpanOutputParser, whose callbacks, set by ReadSpanOutput,
 * write to the windows while the file is still being read. A read that fails midway therefore
 * leaves the margins of earlier blocks in place. ParseSpanOutput runs the same parser over text in
 * memory and touches no window.
 */
#include "spanfiles.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "numbers.h"
#include "outputfile.h"
#include "quillonerror.h"
#include "tradefilereader.h"

namespace quillon {
namespace {

const char* const kEol = "\r\n";

// The date's sort key as digits, "20240125" for 25 January 2024; expiryMonth relies on the first
// six being year and month.
std::string dayText(const Date& d) { return std::to_string(sortKey(d)); }

std::string upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 0x7F are where char is signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Trimmed of blanks at both ends, as the result file's tags are compared.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool isStructureLine(std::string_view line, const char* tag) {
  // The whole line must be the tag once blanks are trimmed; a tab or further text beside the tag
  // makes it an ordinary line.
  return upper(trimBlanks(line)) == upper(tag);
}

// The line begins with `tag` (its first characters, trimmed, equal the tag without regard to
// case).
bool beginsWithTag(std::string_view line, std::string_view tag) {
  // Cutting before trimming holds the tag to the first column: " <cc>X" is cut to " <cc", trimmed
  // to "<cc", and does not match.
  return upper(trimBlanks(line.substr(0, tag.size()))) == upper(tag);
}

// Where `closing` starts in `line` at or after `from`, without regard to case; npos when absent.
size_t findTag(std::string_view line, std::string_view closing, size_t from) {
  // Upper-casing replaces byte for byte, so a position found in the copy is also valid in `line`.
  const std::string l = upper(line);
  return l.find(upper(closing), from);
}

// The text between the opening tag (at the line's start) and its closing tag; the rest of the
// line when the closing tag is missing.
std::string_view between(std::string_view line, std::string_view open, std::string_view close) {
  // Callers have already matched `open` at the start. For "<sr>12.5</sr>" start is 4 and end is 8,
  // which gives "12.5".
  const size_t start = open.size();
  if (start > line.size()) return {};
  const size_t end = findTag(line, close, start);
  return end == std::string_view::npos ? line.substr(start) : line.substr(start, end - start);
}

// yyyymm of a sheet's expiry text ("dd/mm/yyyy"); its ExpSort's first six characters when the
// text is no date.
std::string expiryMonth(const std::string& expiry, const std::string& expSort) {
  if (const auto d = parseDate(expiry)) return dayText(*d).substr(0, 6);
  // An ExpSort shorter than six characters comes back whole, an empty one as empty text; substr
  // does not throw here.
  return expSort.substr(0, 6);
}

// Writes the UTF-8 bytes of a code point that referenceCodePoint has already range-checked. 0x20AC
// takes the three-byte branch: E2, 82, AC.
void appendCodePoint(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A numeric character reference's code point ("#38", "#x26"); nothing when it is none.
std::optional<unsigned long> referenceCodePoint(std::string_view name) {
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  int base = 10;
  name.remove_prefix(1);
  if (name[0] == 'x' || name[0] == 'X') {
    base = 16;
    // For "#x" alone nothing is left after this, which the empty test below turns into no
    // reference.
    name.remove_prefix(1);
  }
  // Eight digits at most, so even FFFFFFFF in base 16 fits a 32-bit unsigned long and the sum
  // cannot wrap round before the range check.
  if (name.empty() || name.size() > 8) return std::nullopt;
  unsigned long cp = 0;
  for (char c : name) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    cp = cp * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
  }
  // Zero, values beyond Unicode's last code point and the surrogate halves are refused, as the
  // last two have no valid UTF-8 form.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

// Ties a tag pair to the block member it fills, so that one loop in SpanOutputParser::line serves
// every value.
struct ValueTag {
  const char* open;
  const char* close;
  double SpanResultBlock::*field;
};

// The order is free because each opening tag includes its ">": "<ie>" does not match
// "<iex>5</iex>", whose first four characters are "<iex".
const ValueTag kValueTags[] = {
    {"<lfv>", "</lfv>", &SpanResultBlock::lfv},
    {"<sfv>", "</sfv>", &SpanResultBlock::sfv},
    {"<lov>", "</lov>", &SpanResultBlock::lov},
    {"<sov>", "</sov>", &SpanResultBlock::sov},
    {"<spanReq>", "</spanReq>", &SpanResultBlock::spanReq},
    {"<anov>", "</anov>", &SpanResultBlock::anov},
    {"<sr>", "</sr>", &SpanResultBlock::sr},
    {"<ia>", "</ia>", &SpanResultBlock::ia},
    {"<basis>", "</basis>", &SpanResultBlock::basis},
    {"<dr>", "</dr>", &SpanResultBlock::dr},
    {"<ie>", "</ie>", &SpanResultBlock::ie},
    {"<iex>", "</iex>", &SpanResultBlock::iex},
    {"<som>", "</som>", &SpanResultBlock::som},
};

}  // namespace

// Only the parameter name comes without a folder. The script and the calculator carry no day in
// their names, so their paths are the same on every day.
SpanWorkFiles SpanWorkFilesOf(const std::string& installFolder, const Date& today) {
  SpanWorkFiles f;
  f.day = dayText(today);
  f.parameterName = "nsccl." + f.day + ".s.spn";
  f.position = installFolder + "/nsccl." + f.day + ".pos";
  f.script = installFolder + "/CalSpan.txt";
  f.result = installFolder + "/nsccl." + f.day + ".oun";
  f.calculator = installFolder + "/spanit";
  return f;
}

std::string SpanScriptText(const std::string& parameterFile, const std::string& positionFile,
                           const std::string& resultFile) {
  std::string s;
  s += "Delete";
  s += kEol;
  s += "Load " + parameterFile + kEol;
  s += "Load " + positionFile + kEol;
  s += "calc";
  s += kEol;
  s += "save " + resultFile + kEol;
  s += kEol;
  return s;
}

// One pass over the input, so the "&" of an entity just written is not escaped again. Text that is
// already escaped would be: "&lt;" becomes "&amp;lt;". Quotes stay as they are, which suits
// element content but not attribute values.
std::string xmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string xmlDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    const size_t semi = text.find(';', i + 1);
    // The longest reference accepted, "#x" and eight digits, puts the semicolon 11 characters
    // after the ampersand. One further than 12 away cannot belong to it, so the ampersand is plain
    // text.
    if (semi == std::string_view::npos || semi - i > 12) {
      out += text[i++];
      continue;
    }
    const std::string_view name = text.substr(i + 1, semi - i - 1);
    if (name == "amp") {
      out += '&';
    } else if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "quot") {
      out += '"';
    } else if (name == "apos") {
      out += '\'';
    } else if (const auto cp = referenceCodePoint(name)) {
      appendCodePoint(out, *cp);
    } else {
      // Only the ampersand is copied and the scan goes on right behind it, so an entity inside the
      // rejected stretch is still decoded: "&x&amp;" gives "&x&".
      out += text[i++];
      continue;
    }
    i = semi + 1;
  }
  return out;
}

std::string SpanPositionFileText(Database& db, const Date& today) {
  const std::string d = dayText(today);
  std::string s;
  s.reserve(4096);
  const auto line = [&s](std::string_view text) {
    s.append(text);
    s += kEol;
  };
  // `value` goes in unescaped; text from the tables must pass through xmlEscaped before it gets
  // here.
  const auto tagged = [&s](const char* tag, std::string_view value) {
    s += '<';
    s += tag;
    s += '>';
    s.append(value);
    s += "</";
    s += tag;
    s += '>';
    s += kEol;
  };

  line("<?xml version=\"1.0\"?>");
  line("");
  line("<posFile>");
  line("<fileFormat>4.00</fileFormat>");
  tagged("created", d);
  line("");
  line("<pointInTime>");
  tagged("date", d);
  line("<isSetl>0</isSetl>");
  line("<time>:</time>");
  line("<run>0</run>");
  line("");
  line("<portfolio>");
  line("<firm>NSCCL</firm>");
  line("<acctId>*** New Portfolio ***</acctId>");
  line("<acctType>S</acctType>");
  line("<isCust>1</isCust>");
  line("<seg>N/A</seg>");
  line("<isNew>1</isNew>");
  line("<pclient>0</pclient>");
  line("<currency>INR</currency>");
  line("<ledgerBal>0.00</ledgerBal>");
  line("<ote>0.00</ote>");
  line("<securities>0.00</securities>");
  line("");

  const std::vector<std::string> symbols = SpanPositionSymbols(db);
  // With no symbols the ecPort element is left out altogether, while the head and tail are still
  // written.
  if (!symbols.empty()) {
    // These four statements are used again for each symbol or sheet. SQLite refuses a new binding
    // on a statement that is still being stepped, hence the reset before each bind; the reset
    // after the loop ends the read.
    SQLite::Statement& equity =
        db.cached("SELECT SUM([Equity]) FROM [TempSheetList] WHERE [Symbol] = ?");
    SQLite::Statement& futures = db.cached(
        "SELECT [Expiry], [ExpSort], [Future] FROM [TempSheetList] WHERE [Symbol] = ? AND "
        "[Future] <> 0 ORDER BY [ExpSort]");
    SQLite::Statement& sheets = db.cached(
        "SELECT [Sheet], [Expiry], [ExpSort] FROM [TempSheetList] WHERE [Symbol] = ? ORDER BY "
        "[ExpSort]");
    SQLite::Statement& strikes = db.cached(
        "SELECT [C_P], [Strike], [Units] FROM [TempSheets] WHERE [Sheet] = ? AND [Units] <> 0 "
        "ORDER BY rowid");
    line("<ecPort>");
    line("<ec>NSCCL</ec>");
    for (const std::string& symbol : symbols) {
      const std::string code = xmlEscaped(symbol);
      // A net position's first lines: after an empty line, its exchange, symbol, kind and month.
      const auto openPosition = [&](const char* type, std::string_view month) {
        line("");
        line("<np>");
        line("<exch>NSE</exch>");
        tagged("pfCode", code);
        tagged("pfType", type);
        tagged("pe", month);
      };
      line("");
      line("<ccPort>");
      tagged("cc", code);
      line("<r>1</r>");
      line("<currency>INR</currency>");
      line("<pss>0</pss>");

      equity.reset();
      equity.bind(1, symbol);
      // SUM gives NULL when there is no value to add. Sheets that cancel out, such as 100 and
      // -100, come to 0 and write no equity position.
      if (equity.executeStep() && !equity.getColumn(0).isNull() &&
          equity.getColumn(0).getInt64() != 0) {
        openPosition("PHY", "000000");
        tagged("net", std::to_string(equity.getColumn(0).getInt64()));
        line("</np>");
      }
      equity.reset();

      futures.reset();
      futures.bind(1, symbol);
      // Futures are not netted as the equity is: each sheet with a future gets its own position,
      // even when two sheets share a month.
      while (futures.executeStep()) {
        openPosition("FUT", xmlEscaped(expiryMonth(futures.getColumn(0).getString(),
                                                   futures.getColumn(1).getString())));
        tagged("net", std::to_string(futures.getColumn(2).getInt64()));
        line("</np>");
      }
      futures.reset();

      sheets.reset();
      sheets.bind(1, symbol);
      while (sheets.executeStep()) {
        const std::string pe = xmlEscaped(
            expiryMonth(sheets.getColumn(1).getString(), sheets.getColumn(2).getString()));
        strikes.reset();
        strikes.bind(1, sheets.getColumn(0).getString());
        // Stepping the strikes leaves the outer query undisturbed, since the two are separate
        // statements; the month in `pe` holds for every strike of the sheet.
        while (strikes.executeStep()) {
          const std::string cp = strikes.getColumn(0).getString();
          openPosition("OOP", pe);
          line("<undPe>000000</undPe>");
          // Only the first letter is written, "C" for a stored "CE"; an empty text gives an empty
          // element.
          tagged("o", xmlEscaped(cp.substr(0, 1)));
          tagged("k", formatFixed(strikes.getColumn(1).getDouble(), 2));
          tagged("net", std::to_string(strikes.getColumn(2).getInt64()));
          line("</np>");
        }
        strikes.reset();
      }
      sheets.reset();
      line("</ccPort>");
    }
    line("</ecPort>");
  }

  line("</portfolio>");
  line("</pointInTime>");
  line("</posFile>");
  return s;
}

bool WriteSpanPositionFile(AppState& state) {
  const SpanWorkFiles files = SpanWorkFilesOf(state.installFolder, state.today());
  // Building the text is inside the try as well, so a database error there is also logged and
  // reported as false instead of reaching the caller.
  try {
    WriteOutputFile(files.position, SpanPositionFileText(state.db, state.today()), state.db.path());
    return true;
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "SPANPOSFILE");
  }
  state.app.MsgBox("Position File Not Written : " + files.position, MsgButtons::OK,
                   MsgIcon::Critical);
  return false;
}

// The two flags make three states: outside a portfolio, inside one, and inside a block. A line is
// judged by the current state alone, so value lines outside a block are ignored, and within a
// block "</portfolio>" has no effect. A block whose closing tag never comes is not reported.
void SpanOutputParser::line(std::string_view line) {
  if (!inPortfolio_) {
    inPortfolio_ = isStructureLine(line, "<portfolio>");
    return;
  }
  if (!inBlock_) {
    if (isStructureLine(line, "</portfolio>")) {
      inPortfolio_ = false;
    } else if (isStructureLine(line, "<ccPort>")) {
      inBlock_ = true;
      // Starting from a fresh block keeps a value whose tag is absent at 0 instead of the previous
      // symbol's figure.
      block_ = SpanResultBlock{};
    }
    return;
  }
  if (isStructureLine(line, "</ccPort>")) {
    inBlock_ = false;
    // Calling an empty std::function throws, hence the test. The block is passed by reference and
    // overwritten when the next one opens, so a callback that keeps it must copy it.
    if (onBlock) onBlock(block_);
    return;
  }
  if (beginsWithTag(line, "<cc>")) {
    block_.symbol = xmlDecoded(between(line, "<cc>", "</cc>"));
    return;
  }
  for (const ValueTag& tag : kValueTags) {
    if (!beginsWithTag(line, tag.open)) continue;
    const std::string_view value = between(line, tag.open, tag.close);
    if (const auto n = readNumber(value)) {
      block_.*tag.field = *n;
    } else {
      // Set explicitly because the same tag may have given a good number earlier in the block; the
      // last line of a tag decides.
      block_.*tag.field = 0;
      if (onBadValue) onBadValue(line);
    }
    break;
  }
}

// Unlike ReadSpanResultLines, this has no size or line-length limit and does not end a line at a
// lone CR.
SpanResult ParseSpanOutput(std::string_view text) {
  SpanResult result;
  SpanOutputParser parser;
  parser.onBlock = [&result](const SpanResultBlock& b) { result.blocks.push_back(b); };
  parser.onBadValue = [&result](std::string_view l) { result.badValues.emplace_back(l); };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without LF is taken to the end of the text; `pos` then passes the size and the
    // loop stops.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    parser.line(line);
  }
  return result;
}

// There is no ORDER BY, so the order is whatever SQLite yields and need not be alphabetical.
std::vector<std::string> SpanPositionSymbols(Database& db) {
  std::vector<std::string> symbols;
  SQLite::Statement q(db.sql(), "Select distinct symbol from [TempSheetList];");
  while (q.executeStep()) symbols.push_back(q.getColumn(0).getString());
  return symbols;
}

SpanLinesRead ReadSpanResultLines(const std::string& path, SpanOutputParser& parser) {
  SpanLinesRead read;
  TradeFileReader reader(path);
  // Checked before anything is read: a file this size is no result of a book's few symbols.
  if (static_cast<uint64_t>(reader.info().st_size) > kMaxSpanResultBytes) {
    read.tooLarge = true;
    return read;
  }
  TradeFileReader::Line line;
  while (reader.next(line)) {
    // The file may have grown since it was measured: never more than the limit is read.
    if (line.offset >= kMaxSpanResultBytes) break;
    // The parser does not see an overlong line and keeps its state; a value on such a line leaves
    // its field as it was.
    if (line.overlong) {
      ++read.overlongLines;
      continue;
    }
    parser.line(line.text);
  }
  return read;
}

SpanReadOutcome ReadSpanOutput(AppState& state, const std::string& path) {
  SpanReadOutcome outcome;
  // Bounds the log for a badly damaged file: 250 bad values give 100 single entries and one
  // closing entry with the total.
  constexpr size_t kBadValuesLogged = 100;
  uint64_t badValues = 0;
  SQLite::Statement& sheets =
      state.db.cached("SELECT [Sheet] FROM [TempSheetList] WHERE [Symbol] = ? ORDER BY [ExpSort]");
  SpanOutputParser parser;
  parser.onBadValue = [&](std::string_view line) {
    if (++badValues <= kBadValuesLogged) {
      state.poLog.LogStamped("SPAN result value is no number, taken as 0 : " + std::string(line));
    }
  };
  parser.onBlock = [&](const SpanResultBlock& block) {
    // The keys are collected and the statement reset before any window is touched, so this query
    // is not left open while the windows recompute.
    std::vector<std::string> keys;
    sheets.reset();
    sheets.bind(1, block.symbol);
    while (sheets.executeStep()) keys.push_back(sheets.getColumn(0).getString());
    sheets.reset();
    // Counted as margined even when none of the symbol's sheets has an open window.
    if (!keys.empty()) outcome.margined.insert(block.symbol);
    for (size_t i = 0; i < keys.size(); ++i) {
      const int slot = state.registry.FindSheetWindow(keys[i]);
      if (slot < 0) continue;
      SheetWindow* window = state.registry.window(slot);
      if (window == nullptr) continue;
      // Index 0 is the sheet first by ExpSort, whether or not its window is open. With spanReq
      // 50000 and anov 8000 it gets 42000 and the others "0", so the symbol's margin is not
      // repeated per sheet. The box is set before RefreshMainForm so that the recomputed totals
      // include it.
      window->setBoxText("txtInitMargin", i == 0 ? decimalText(block.margin()) : "0");
      window->RefreshMainForm();
    }
  };

  SpanLinesRead read;
  try {
    read = ReadSpanResultLines(path, parser);
  } catch (const QuillonError& e) {
    if (e.number() == errnum::FileNotFound) {
      outcome.kind = SpanReadOutcome::Kind::Missing;
      state.app.MsgBox("File Not Found : " + path, MsgButtons::OK);
    } else {
      outcome.kind = SpanReadOutcome::Kind::Unreadable;
      state.poLog.LogError(e, "READSPANOUTPUT");
    }
    return outcome;
  }
  outcome.overlongLines = read.overlongLines;
  if (read.tooLarge) {
    outcome.kind = SpanReadOutcome::Kind::TooLarge;
    state.poLog.LogStamped("SPAN result file not read (over 256 MiB) : " + path);
    return outcome;
  }
  // At exactly 100 bad values each already has its own entry, so the total is added only beyond
  // that.
  if (badValues > kBadValuesLogged) {
    state.poLog.LogStamped("SPAN result file : " + std::to_string(badValues) +
                           " values were no number, taken as 0 : " + path);
  }
  if (read.overlongLines > 0) {
    state.poLog.LogStamped("SPAN result file : " + std::to_string(read.overlongLines) +
                           " lines over 64 KiB skipped in " + path);
  }
  return outcome;
}

bool PlaceSpanCalculator(const std::string& installFolder, const std::string& standIn) {
  namespace fs = std::filesystem;
  // With an error_code the filesystem calls report failure by their result instead of throwing; a
  // failed look counts as "not there".
  std::error_code ec;
  const fs::path target = fs::path(installFolder) / "spanit";
  if (fs::exists(target, ec)) return true;
  if (standIn.empty() || !fs::is_regular_file(standIn, ec)) return false;
  fs::create_directories(installFolder, ec);
  std::ifstream in(standIn, std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened has its fail bit set without end of file, and is refused here
  // before an empty program is written.
  if (!in && !in.eof()) return false;
  try {
    // Through a temporary of its own beside the target: nothing already there is written through.
    OutputFile file(target.string(), "");
    file.write(program);
    // The mode is set before the commit, so the program does not appear as `spanit` without the
    // owner's right to run it; group and others get no rights.
    if (::fchmod(file.descriptor(), S_IRWXU) != 0) return false;
    file.commit();
  } catch (const QuillonError&) {
    return false;
  }
  return true;
}

}  // namespace quillon
