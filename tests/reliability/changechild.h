#pragma once

#include <string>
#include <vector>

namespace quillon::reliability {

// The child side of the change-record test: `reliability_tests --change-child FOLDER SEED STEPS
// [--kill-at-step N]` starts on the book in FOLDER as the program does (the working copies rebuilt
// from the saved tables), then performs STEPS random operations on it: postings, loads, sheet
// creations and deletions, strike additions, direct deletes and updates of rows, unloads,
// carry-forwards, backups, restores and saves.
//
// Before the rebuild and after every operation it compares what the save and the rebuild make of
// the file, copying the recorded rows only, with what they make of it by full copies (both inside a
// savepoint that is rolled back): every table, every row with its rowid. It reports on file
// descriptor 3 "R\n" once started and "S <operation>\n" after each operation whose comparison
// agreed; on a difference it writes "F <what differs>\n" and exits with 4. With --kill-at-step N
// it sends itself SIGKILL at the Nth call of the connection's progress handler.
int RunChangeChild(int argc, char** argv);

// One session of the program on the book in FOLDER, step by step: `reliability_tests
// --session-child FOLDER STEP...`, each STEP one of "start" (the working copies rebuilt from the
// saved tables, as the program's start does), "post" (a futures trade booked on the book's first
// sheet), "save", "save-full" (the save,
// every pair copied in full), "backup", "restore" and "kill"
// (SIGKILL at once). Exits 0 once every step is done, without a save of its own.
int RunSessionChild(int argc, char** argv);

// The file in the book's folder that names its sheets for the child: one line per sheet, "key
// symbol expiryText middle step".
inline constexpr const char* kChangeSheetsFile = "/sheets.txt";

}  // namespace quillon::reliability
