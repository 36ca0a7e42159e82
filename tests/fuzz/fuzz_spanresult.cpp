// Any file read as a SPAN result file is read line by line without a crash, and, wherever the
// trade files' line rules and the in-memory reading agree (LF or CR LF line ends, no UTF-8 mark,
// no line over 64 KiB), it gives the very blocks the in-memory parser gives for its text. The
// entity decoding of a symbol never grows a text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "spanfiles.h"

namespace {

// One file for the whole run, rewritten for every input.
const std::string& resultPath() {
  static const std::string path = [] {
    std::string p = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    p += "/fuzz_spanresult_XXXXXX";
    const int fd = ::mkstemp(p.data());
    if (fd < 0) std::abort();
    ::close(fd);
    return p;
  }();
  return path;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// The line rules of both readings agree on this text.
bool readAlike(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") return false;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
      return false;
    }
    if (i == text.size() || text[i] == '\n') {
      size_t length = i - start;
      if (length > 0 && text[i - 1] == '\r') --length;
      if (length > 64 * 1024) return false;
      start = i + 1;
    }
  }
  return true;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  writeFile(resultPath(), data, size);
  std::vector<quillon::SpanResultBlock> streamed;
  quillon::SpanOutputParser parser;
  parser.onBlock = [&streamed](const quillon::SpanResultBlock& b) { streamed.push_back(b); };
  const quillon::SpanLinesRead read = quillon::ReadSpanResultLines(resultPath(), parser);
  if (read.tooLarge) std::abort();
  for (const auto& block : streamed) {
    if (block.symbol.size() > size) std::abort();
    (void)block.margin();
  }
  if (readAlike(text)) {
    if (read.overlongLines != 0) std::abort();
    const auto whole = quillon::ParseSpanOutput(text);
    if (whole.blocks.size() != streamed.size()) std::abort();
    for (size_t i = 0; i < streamed.size(); ++i) {
      if (whole.blocks[i].symbol != streamed[i].symbol) std::abort();
      if (!sameBits(whole.blocks[i].spanReq, streamed[i].spanReq)) std::abort();
      if (!sameBits(whole.blocks[i].anov, streamed[i].anov)) std::abort();
    }
  }
  if (quillon::xmlDecoded(text).size() > size) std::abort();
  return 0;
}
