#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// A file the program writes at a name the user chose or the program proposed (reports, workbooks,
// the SPAN work files). It is written into a temporary file of its own in the target's folder
// (created new, never through a link, owner-only), flushed to the disk and then renamed over the
// name: whatever stood there, a link included, is replaced as a whole and never written through,
// and a failure leaves the earlier file as it was. The program's own database, its -wal, -shm and
// .lock files are never replaced, whatever name leads to them.
//
// The temporary file is named ".quillon2007-" + 8 random letters or digits + ".part", whatever
// the target's name. A write killed half way leaves it behind: the next write into that folder
// removes such files of the user's that nothing has touched for over an hour.
//
// Failures throw QuillonError with their description. Until commit() the temporary file is removed
// when the object ends.
class OutputFile {
 public:
  // The error number of a target that is the program's own database.
  static constexpr int32_t OwnDatabase = 75;

  // `ownDatabase` is the path of the program's database file (empty: there is none to keep).
  OutputFile(std::string target, std::string ownDatabase);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& target() const { return target_; }
  // The temporary file, for a writer that opens its output by name; what it writes there is
  // what commit() puts in place.
  const std::string& temporaryPath() const { return temporary_; }
  // A descriptor of the temporary file, open for reading and writing.
  int descriptor() const { return fd_; }

  // Appends `bytes` to the temporary file.
  void write(std::string_view bytes);
  // Flushes the temporary file to the disk and renames it over the target.
  void commit();

 private:
  void refuseOwnDatabase() const;

  std::string target_;
  std::string ownDatabase_;
  std::string temporary_;
  int fd_ = -1;
};

// Writes `bytes` as the whole file at `target` through an OutputFile.
void WriteOutputFile(const std::string& target, std::string_view bytes,
                     const std::string& ownDatabase);

}  // namespace quillon
