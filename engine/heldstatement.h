#pragma once

#include <cstddef>
#include <string>

namespace quillon {

// A statement text the program keeps for its whole run (a constant), with a number of its own: a
// connection finds the statement it prepared for it by that number, without comparing texts, which
// the statements that run once per trade or per strike cannot afford.
class HeldStatement {
 public:
  explicit HeldStatement(std::string text);

  const std::string& text() const { return text_; }
  size_t id() const { return id_; }

 private:
  std::string text_;
  size_t id_;
};

}  // namespace quillon
