#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "appstate.h"

namespace quillon {

// The work files of one day's SPAN margin run, all in the installation folder and named by the
// day ("yyyymmdd"): the position file the run writes, the calculator's command script, the result
// file the calculator leaves, and the calculator itself.
struct SpanWorkFiles {
  std::string day;            // "yyyymmdd"
  std::string parameterName;  // the proposed name of the clearing house's file: "nsccl.d.s.spn"
  std::string position;       // ".../nsccl.d.pos"
  std::string script;         // ".../CalSpan.txt"
  std::string result;         // ".../nsccl.d.oun"
  std::string calculator;     // ".../spanit"
};
SpanWorkFiles SpanWorkFilesOf(const std::string& installFolder, const Date& today);

// The command script: Delete, the two loads, calc, save, each line ending in CR LF, and one more
// CR LF.
std::string SpanScriptText(const std::string& parameterFile, const std::string& positionFile,
                           const std::string& resultFile);

// Text for an XML document's content: "&", "<" and ">" as entities.
std::string xmlEscaped(std::string_view text);
// XML content back to text: the five named entities and numeric character references (UTF-8); an
// ampersand that starts no known entity stays as it is.
std::string xmlDecoded(std::string_view text);

// The position file of all sheets' open positions, as the calculator loads it: the head, one
// ccPort per symbol (equity summed over the symbol's sheets, futures and option strikes in
// expiry order), the tail; CR LF after every line. Text from the tables is XML-escaped.
std::string SpanPositionFileText(Database& db, const Date& today);

// Writes today's position file into the installation folder in one piece: to a temporary name
// first, then renamed over the old one, so that a failure leaves no torn file. A failure is logged
// under SPANPOSFILE, shown ("Position File Not Written : " and the path) and gives false.
bool WriteSpanPositionFile(AppState& state);

// One symbol block of a result file: its symbol (entities decoded) and its 13 values.
struct SpanResultBlock {
  std::string symbol;
  double lfv = 0, sfv = 0, lov = 0, sov = 0, spanReq = 0, anov = 0, sr = 0, ia = 0, basis = 0,
         dr = 0, ie = 0, iex = 0, som = 0;
  double margin() const { return spanReq - anov; }
};

// What a result file holds: the complete symbol blocks inside portfolio elements, in file order,
// and one note per value that was no number (it counts as 0).
struct SpanResult {
  std::vector<SpanResultBlock> blocks;
  std::vector<std::string> badValues;
};

// Reads a result file one line at a time by the calculator's line rules: portfolio and ccPort
// tags anywhere on their own line, cc and value tags from the first column, without regard to
// case. Each complete block goes to `onBlock` as its closing tag is read; nothing but the block
// under way is kept.
class SpanOutputParser {
 public:
  // A line without its line end.
  void line(std::string_view line);

  std::function<void(const SpanResultBlock&)> onBlock;
  // Called with each value line whose value is no number (the value counts as 0).
  std::function<void(std::string_view line)> onBadValue;

 private:
  bool inPortfolio_ = false;
  bool inBlock_ = false;
  SpanResultBlock block_;
};

// A result file's text split at LF (a CR before it dropped) and read by SpanOutputParser.
SpanResult ParseSpanOutput(std::string_view text);

// A result file larger than this is not read.
constexpr uint64_t kMaxSpanResultBytes = 256ull * 1024 * 1024;

// What reading a result file came to.
struct SpanReadOutcome {
  enum class Kind { Read, Missing, TooLarge, Unreadable };
  Kind kind = Kind::Read;
  // The symbols whose block was read and that have sheets (each at most once): the symbols of the
  // book the result margined.
  std::set<std::string> margined;
  // Lines over the trade files' limit of 64 KiB, skipped.
  uint64_t overlongLines = 0;
};

// Reads the file at `path` into `parser` one line at a time, through a fixed buffer (the trade
// files' line rules: LF, CR LF or a lone CR ends a line, a UTF-8 mark is skipped, a line over
// 64 KiB is skipped and counted). A file over kMaxSpanResultBytes is not read at all. A file that
// cannot be opened, or is no plain file, throws QuillonError (FileNotFound when it is missing).
struct SpanLinesRead {
  bool tooLarge = false;
  uint64_t overlongLines = 0;
};
SpanLinesRead ReadSpanResultLines(const std::string& path, SpanOutputParser& parser);

// Reads the result file at `path` one line at a time (the trade files' line rules: LF, CR LF or a
// lone CR ends a line, a line over 64 KiB is skipped) and puts each symbol's margin
// (spanReq - anov) into the initial-margin box of the window of the symbol's nearest-expiry sheet,
// "0" into its other sheets' windows; each written window recomputes its totals as the block is
// read. A missing file shows "File Not Found : " and the path; a value that is no number is logged
// and counts as 0; a file over 256 MiB is not read at all (logged, no margin changed), nor one
// that is no plain file (logged).
SpanReadOutcome ReadSpanOutput(AppState& state, const std::string& path);

// The symbols the position file holds a block for: every symbol of the sheet list, in the order
// the position file lists them.
std::vector<std::string> SpanPositionSymbols(Database& db);

// Places the stand-in calculator (`standIn`, the program shipped beside the executable) as
// `spanit` in the installation folder when that folder has none; a calculator already there,
// the user's own, is kept. True when a calculator is in place afterwards.
bool PlaceSpanCalculator(const std::string& installFolder, const std::string& standIn);

}  // namespace quillon
