/*
 * Recognises index symbols by a case-sensitive substring and cuts the three-letter month off a
 * sheet key.
 */
#include "sheetkey.h"

namespace quillon {

bool isIndexSymbol(std::string_view symbol) {
  return symbol.find("NIFTY") != std::string_view::npos ||
         symbol.find("CNXIT") != std::string_view::npos;
}

std::string symbolOfKey(std::string_view key) {
  return key.size() > 3 ? std::string(key.substr(0, key.size() - 3)) : std::string();
}

}  // namespace quillon
