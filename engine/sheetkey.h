#pragma once

#include <string>
#include <string_view>

namespace quillon {

// "*NIFTY*" or "*CNXIT*", letters compared exactly: an index. Its sheets default to no interest
// and take no equity; its contracts are "FUTIDX"/"OPTIDX" with option types ending in "E" (a
// stock's "FUTSTK"/"OPTSTK", ending in "A"). Holds for a symbol and a sheet key alike, as the key
// begins with its symbol.
bool isIndexSymbol(std::string_view symbol);

// The symbol of a sheet key: the key without its three-letter month (NIFTYJAN gives NIFTY); empty
// for a key of three characters or fewer.
std::string symbolOfKey(std::string_view key);

}  // namespace quillon
