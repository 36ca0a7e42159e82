/*
 * Numbers each statement text from one process-wide atomic counter; relaxed order suffices because
 * the numbers need only be distinct.
 */
#include "heldstatement.h"

#include <atomic>

namespace quillon {
namespace {

size_t nextId() {
  static std::atomic<size_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

HeldStatement::HeldStatement(std::string text) : text_(std::move(text)), id_(nextId()) {}

}  // namespace quillon
