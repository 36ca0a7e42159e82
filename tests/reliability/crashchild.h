#pragma once

#include <string>
#include <vector>

namespace quillon::reliability {

// The child side of the crash tests: `reliability_tests --crash-child OP FOLDER [ARG]
// [--kill-at-step N]` opens the installation's database as the program does and performs one
// operation on it:
//
//   save            SaveAllSheets
//   delete KEY      DeleteSheetRows of the sheet KEY
//   backup          BackupSheets
//   restore         RestoreSheets
//   load FILE       LoadTradeRecords of a trade file (every sheet has its window open)
//   deletetrades KEY  the trade track's Delete of every trade of the sheet KEY (windows open)
//   create          CreateNewSheet of a sheet with a long strike ladder
//   hold            holds the database's write lock (an open write transaction) until killed
//
// It reports on file descriptor 3: "R\n" once the database is open and the operation starts,
// "D <microseconds> <progress steps>\n" when the operation has ended. A progress step is one
// call of the connection's progress handler (every kStepOpcodes virtual-machine instructions).
// With --kill-at-step N the child sends itself SIGKILL at step N, inside the operation.
constexpr int kStepOpcodes = 500;
int RunCrashChild(int argc, char** argv);

// The arguments that make the test binary at `self` run the operation.
inline std::vector<std::string> CrashChildArguments(const std::string& self, const std::string& op,
                                                    const std::string& folder,
                                                    const std::string& arg) {
  std::vector<std::string> a = {self, "--crash-child", op, folder};
  if (!arg.empty()) a.push_back(arg);
  return a;
}

// The key of the sheet that `create` makes.
inline constexpr const char* kCreatedSheetKey = "NIFTYAPR";

}  // namespace quillon::reliability
