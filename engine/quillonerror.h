#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillon {

// Error numbers the log shows; they follow the classic run-time error numbering so that a log line
// reads the same whatever layer raised it.
namespace errnum {
constexpr int32_t InvalidCall = 5;
constexpr int32_t Overflow = 6;
constexpr int32_t DivisionByZero = 11;
constexpr int32_t TypeMismatch = 13;
constexpr int32_t FileNotFound = 53;
constexpr int32_t PathNotFound = 76;
constexpr int32_t Database = -2147467259;
}  // namespace errnum

// The one failure type of the program: a number, a source and a description, which is what an
// error line of the log carries.
class QuillonError : public std::runtime_error {
 public:
  QuillonError(int32_t number, std::string source, std::string description)
      : std::runtime_error(description),
        number_(number),
        source_(std::move(source)),
        description_(std::move(description)) {}

  int32_t number() const { return number_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }

 private:
  int32_t number_;
  std::string source_;
  std::string description_;
};

}  // namespace quillon
