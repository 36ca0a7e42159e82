#include "sheetkey.h"

namespace quillon {

bool isIndexSymbol(std::string_view symbol) {
  return symbol.find("NIFTY") != std::string_view::npos ||
         symbol.find("CNXIT") != std::string_view::npos;
}

}  // namespace quillon
