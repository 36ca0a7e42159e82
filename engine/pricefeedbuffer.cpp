/*
 * Cuts the price server's byte stream into lines and finds prices in such lines by instrument key.
 * Between calls, append keeps either the start of an unfinished line in tail_ or, inside an
 * over-long line, only the fact that it is skipping. ParsePriceLine decides whether a line counts,
 * and both MatchPriceLine and PriceBoard rely on it. InstrumentKey builds the contract's key in
 * the form the feed uses.
 */
#include "pricefeedbuffer.h"

#include <array>

#include "dates.h"
#include "numbers.h"
#include "sheetkey.h"

namespace quillon {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Blanks at both ends removed (blanks only: a TAB is a field separator).
std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Length of an unfinished line, not counting a CR that may turn out to be half of its CR LF.
std::size_t unfinishedLength(std::size_t size, bool endsWithCR) {
  return endsWithCR ? size - 1 : size;
}

}  // namespace

PriceFeedBuffer::Arrival PriceFeedBuffer::append(std::string_view bytes) {
  Arrival out;
  if (bytes.empty()) return out;
  std::size_t pos = 0;

  if (discarding_) {
    // The previous arrival ended in the CR of the skipped line, so this LF alone completes its
    // line end; a search for the full pair would miss it and swallow the next line too.
    if (discardCR_ && bytes.front() == '\n') {
      pos = 1;
    } else {
      const std::size_t end = bytes.find(kLineEnd);
      if (end == std::string_view::npos) {
        discardCR_ = bytes.back() == '\r';
        return out;
      }
      pos = end + kLineEnd.size();
    }
    discarding_ = false;
    discardCR_ = false;
  }

  // A CR LF split between the kept tail and this arrival.
  if (!tail_.empty() && tail_.back() == '\r' && pos < bytes.size() && bytes[pos] == '\n') {
    tail_.pop_back();
    out.lines.push_back(std::move(tail_));
    // A moved-from string has no promised content, so it is emptied before being used again.
    tail_.clear();
    ++pos;
  }

  while (pos <= bytes.size()) {
    const std::size_t end = bytes.find(kLineEnd, pos);
    if (end == std::string_view::npos) break;
    const std::string_view piece = bytes.substr(pos, end - pos);
    // Measured before joining, so an over-long line is never assembled. Only the first piece can
    // meet a filled tail_, as each turn leaves it empty.
    if (tail_.size() + piece.size() > kMaxLine) {
      out.droppedLongLine = true;
    } else if (tail_.empty()) {
      out.lines.emplace_back(piece);
    } else {
      tail_.append(piece);
      out.lines.push_back(std::move(tail_));
    }
    tail_.clear();
    pos = end + kLineEnd.size();
  }

  const std::string_view rest = bytes.substr(std::min(pos, bytes.size()));
  if (rest.empty()) return out;
  // With kMaxLine at 65536, an unfinished 65537 bytes ending in CR are still kept, because that CR
  // may belong to the line end.
  if (unfinishedLength(tail_.size() + rest.size(), rest.back() == '\r') > kMaxLine) {
    tail_.clear();
    tail_.shrink_to_fit();
    discarding_ = true;
    discardCR_ = rest.back() == '\r';
    out.droppedLongLine = true;
  } else {
    tail_.append(rest);
  }
  return out;
}

void PriceFeedBuffer::clear() {
  tail_.clear();
  discarding_ = false;
  discardCR_ = false;
}

std::optional<PriceLine> ParsePriceLine(std::string_view line) {
  constexpr std::size_t kFields = 12;
  std::array<std::string_view, kFields> field;
  std::size_t count = 0;
  std::size_t pos = 0;
  // Stops after the twelfth field, so further fields are ignored; with fewer than 11 TABs count
  // stays below 12 and the line is refused.
  while (count < kFields) {
    const std::size_t tab = line.find('\t', pos);
    if (tab == std::string_view::npos) {
      field[count++] = line.substr(pos);
      break;
    }
    field[count++] = line.substr(pos, tab - pos);
    pos = tab + 1;
  }
  if (count < kFields || field[0].empty()) return std::nullopt;
  const std::optional<double> value = readNumber(field[11]);
  // A price the market box refuses (it takes levels up to 100000) would raise its message at every
  // arrival, and a level at or below 0 is no market: such a line does not count.
  if (!value || !(*value > 0) || *value > 100000) return std::nullopt;
  return PriceLine{std::string(trimSpaces(field[1])), PriceQuote{std::string(field[11]), *value}};
}

std::optional<PriceQuote> MatchPriceLine(std::string_view line, std::string_view key) {
  std::optional<PriceLine> parsed = ParsePriceLine(line);
  if (!parsed || parsed->key != trimSpaces(key)) return std::nullopt;
  return std::move(parsed->quote);
}

PriceBoard::PriceBoard(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (std::optional<PriceLine> parsed = ParsePriceLine(line)) {
      // try_emplace leaves an existing key alone, so the earliest counting line wins; refused
      // lines before it do not take its place.
      first_.try_emplace(std::move(parsed->key), std::move(parsed->quote));
    }
  }
}

// The pointer leads into the board's own map and must not outlive the board.
const PriceQuote* PriceBoard::find(std::string_view key) const {
  auto it = first_.find(std::string(trimSpaces(key)));
  return it == first_.end() ? nullptr : &it->second;
}

std::optional<std::string> InstrumentKey(std::string_view symbol, std::string_view expiry) {
  const std::optional<Date> date = parseDate(trimSpaces(expiry));
  if (!date) return std::nullopt;
  std::string key = isIndexSymbol(symbol) ? "FUTIDX" : "FUTSTK";
  key += "  ";
  key += symbol;
  key += "  ";
  const unsigned day = static_cast<unsigned>(date->day());
  // Always two digits: day 5 gives "05", day 25 gives "25".
  key += static_cast<char>('0' + day / 10);
  key += static_cast<char>('0' + day % 10);
  key += monthAbbrev(static_cast<unsigned>(date->month()));
  const int year = static_cast<int>(date->year());
  key += std::to_string(year);
  return key;
}

}  // namespace quillon
