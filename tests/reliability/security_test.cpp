// Security: values reach SQL only as bound parameters, passwords never in the clear, the book's
// folders and files owner-only.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "aggregation.h"
#include "bigbook.h"
#include "carryforward.h"
#include "database.h"
#include "expenses.h"
#include "installation.h"
#include "numbers.h"
#include "saving.h"
#include "settings.h"
#include "sheetcreation.h"
#include "sheetlisttables.h"
#include "strikeaddition.h"
#include "testdb.h"
#include "tradeloader.h"
#include "tradeposting.h"
#include "unloading.h"
#include "userpasswords.h"
#include "workingcopies.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 07777;
  return st.st_mode & 07777;
}

// Sets the process's umask for one scope.
struct Umask {
  explicit Umask(mode_t m) : old(::umask(m)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

TEST(OwnerOnly, TheFoldersAndFilesOfANewDatabaseAreTheOwnersAlone) {
  test::TempFolder t;
  ::chmod(t.path().c_str(), 0755);
  const std::string home = t.file("home");
  const std::string path = home + "/Masters/QUILLON2007.db";
  {
    // Even a user whose umask lets everyone in gets a private book.
    Umask open(0);
    Database db(path, home);
    db.exec("CREATE TABLE [probe] (x)");  // the write-ahead log comes into being
    db.exec("INSERT INTO [probe] VALUES (1)");
    for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
      ASSERT_TRUE(fs::exists(file)) << file;
      EXPECT_EQ(modeOf(file) & 077, 0u) << file << " " << std::oct << modeOf(file);
    }
  }
  for (const std::string& folder :
       {home, home + "/Masters", home + "/Trades", home + "/Trades/NSED", home + "/Trades/BSEE"}) {
    EXPECT_EQ(modeOf(folder), 0700u) << folder << " " << std::oct << modeOf(folder);
  }
  // A folder that was there already is left as its owner made it.
  EXPECT_EQ(modeOf(t.path()), 0755u);
}

void fileWithMode(const std::string& path, mode_t mode) {
  { std::ofstream(path) << "x"; }
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST(OwnerOnly, ACopiedBookIsMadeTheOwnersAloneAtStartOrRefused) {
  test::TempFolder t;
  const Installation inst = Installation::inFolder(t.file("home"));
  { Database db(inst.databasePath, inst.home); }
  const std::string masters = inst.home + "/Masters";
  const std::string db = inst.databasePath;
  // What a plain copy leaves: everyone may read the book and its log and enter its folders.
  for (const std::string& file : {db + "-wal", db + "-shm", db + ".lock", inst.logPath}) {
    fileWithMode(file, 0644);
  }
  const std::string outside = t.file("outside.txt");
  fileWithMode(outside, 0644);
  ASSERT_EQ(::symlink(outside.c_str(), (db + "-journal").c_str()), 0);
  for (const auto& [path, mode] : {std::pair{inst.home, 0755}, std::pair{masters, 0755},
                                   std::pair{db, 0644}, std::pair{inst.home + "/Trades", 0755}}) {
    ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
  }
  // A change that cannot be made refuses the start and says how to mend it.
  const BookPrivacy refused = MakeBookPrivate(inst, [](const char*, mode_t) {
    errno = EROFS;
    return -1;
  });
  ASSERT_TRUE(refused.refusal);
  EXPECT_NE(refused.refusal->find(db + " can be read by other users"), std::string::npos)
      << *refused.refusal;
  EXPECT_NE(refused.refusal->find("(chmod 600 " + db + ") and start QUILLON2007 again."),
            std::string::npos)
      << *refused.refusal;
  EXPECT_EQ(modeOf(db), 0644u);

  const BookPrivacy made = MakeBookPrivate(inst);
  EXPECT_FALSE(made.refusal) << *made.refusal;
  EXPECT_EQ(made.changed,
            (std::vector<std::string>{db + " (0644 -> 0600)", db + "-wal (0644 -> 0600)",
                                      db + "-shm (0644 -> 0600)", db + ".lock (0644 -> 0600)",
                                      inst.logPath + " (0644 -> 0600)"}));
  for (const std::string& file : {db, db + "-wal", db + "-shm", db + ".lock", inst.logPath}) {
    EXPECT_EQ(modeOf(file), 0600u) << file;
  }
  // No folder is changed; a link is not followed.
  EXPECT_EQ(modeOf(inst.home), 0755u);
  EXPECT_EQ(modeOf(masters), 0755u);
  EXPECT_EQ(modeOf(outside), 0644u);
  EXPECT_EQ(modeOf(inst.home + "/Trades"), 0755u);
  // Nothing left to change: the next start says nothing.
  const BookPrivacy again = MakeBookPrivate(inst);
  EXPECT_FALSE(again.refusal);
  EXPECT_TRUE(again.changed.empty());
  // An installation reached through a link, as the start-up check takes it, is mended too.
  ASSERT_EQ(::symlink(inst.home.c_str(), t.file("link").c_str()), 0);
  ASSERT_EQ(::chmod(db.c_str(), 0640), 0);
  const BookPrivacy linked = MakeBookPrivate(Installation::inFolder(t.file("link")));
  EXPECT_EQ(linked.changed.size(), 1u);
  EXPECT_EQ(modeOf(db), 0600u);
}

TEST(OwnerOnly, TheFoldersTheBookLivesInKeepTheirModes) {
  // The folders are the user's and other programs': the home as the installation folder, a
  // folder shared with the user's group (setgid), ~/Documents holding the database.
  struct Case {
    const char* what;
    const char* home;      // the installation folder
    const char* database;  // the database, in the installation folder or not
    const char* folder;    // the folder whose mode must stay
    mode_t mode;
  };
  const Case cases[] = {
      {"the home folder", "trader", "trader/Masters/QUILLON2007.db", "trader", 0755},
      {"a group folder", "desk", "desk/Masters/QUILLON2007.db", "desk", 02750},
      {"Documents", "trader/.local/share/Tarnwell/QUILLON", "trader/Documents/QUILLON2007.db",
       "trader/Documents", 0755},
  };
  for (const Case& c : cases) {
    test::TempFolder t;
    Installation inst = Installation::inFolder(t.file(c.home));
    inst.databasePath = t.file(c.database);
    { Database db(inst.databasePath, inst.home); }
    fs::create_directories(inst.home);
    fileWithMode(inst.logPath, 0644);
    const std::string folder = t.file(c.folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0) << c.what;
    ASSERT_EQ(::chmod(inst.databasePath.c_str(), 0644), 0) << c.what;
    ASSERT_FALSE(UnsafeInstallationReason(inst))
        << c.what << ": " << *UnsafeInstallationReason(inst);

    const BookPrivacy made = MakeBookPrivate(inst);
    EXPECT_FALSE(made.refusal) << c.what;
    EXPECT_EQ(modeOf(folder), c.mode) << c.what << " " << std::oct << modeOf(folder);
    EXPECT_EQ(modeOf(inst.databasePath), 0600u) << c.what;
    EXPECT_EQ(modeOf(inst.logPath), 0600u) << c.what;
    EXPECT_EQ(made.changed.size(), 2u) << c.what;
  }
}

// Every statement the connection runs, as written (its bound values are not part of the text).
class StatementTrace {
 public:
  explicit StatementTrace(Database& db) : db_(db) {
    sqlite3_trace_v2(db.sql().getHandle(), SQLITE_TRACE_STMT, &StatementTrace::onStatement, this);
  }
  ~StatementTrace() { sqlite3_trace_v2(db_.sql().getHandle(), 0, nullptr, nullptr); }
  std::vector<std::string> texts;

 private:
  static int onStatement(unsigned, void* self, void*, void* sql) {
    static_cast<StatementTrace*>(self)->texts.emplace_back(static_cast<const char*>(sql));
    return 0;
  }
  Database& db_;
};

// Values that would change a statement they were pasted into. Commas are left out: a trade file
// cannot carry them inside a field.
const std::string kSymbol = "EV'IL;--%";
const std::string kKey = kSymbol + "JAN";
const std::string kName = "N'ame\"; DROP TABLE [Track];--";
const std::string kTradeId = "D' OR '1'='1;--";
const std::string kUser = "U'ser\"--%";
const std::string kPassword = "P4ss'w;--%rd-in-clear";
// Parts of them that survive quoting: a value pasted into a statement, escaped or not, shows.
const char* const kMarkers[] = {"IL;--%", "; DROP TABLE [Track];--", "1;--", "ser\"--%",
                                "rd-in-clear"};

TEST(BoundValues, HostileKeysSymbolsAndFileFieldsNeverBecomeStatementText) {
  test::TestInstallation t;
  t.log.FileName(t.folder.file("LogQUILLON2007.txt"));
  ChangeCharges(t.state);
  StatementTrace trace(t.db);
  // The trace sees a value pasted in, even one quoted as a literal.
  t.db.exec("SELECT 'EV''IL;--%'");
  ASSERT_EQ(trace.texts.size(), 1u);
  ASSERT_NE(trace.texts[0].find(kMarkers[0]), std::string::npos);
  trace.texts.clear();
  {
    // The symbol master lists the symbol, as its window would store it.
    SQLite::Statement add(t.db.sql(), "INSERT INTO [ScriptMaster] VALUES (?, 100, 5, 15, 15, 0)");
    add.bind(1, kSymbol);
    add.exec();
  }
  NewSheetInput in;
  in.key = kKey;
  in.symbol = kSymbol;
  in.name = kName;
  in.middle = "500";
  in.below = in.above = "3";
  in.priceDiff = "10";
  in.intRate = "10";
  in.expiry = Date{std::chrono::year{2009}, std::chrono::month{1}, std::chrono::day{29}};
  ASSERT_FALSE(CreateNewSheet(t.db, in, t.state.today()));
  reliability::OpenWindows windows(t.state);
  ASSERT_EQ(t.state.registry.OpenSheetCount, 1);

  const std::string timed = "05/01/2009 10:15:32";
  EXPECT_TRUE(ModifyFuture(t.state, Posting{.Sheet = kKey,
                                            .QTY = 100,
                                            .Price = 505.5,
                                            .TradeNo = 11,
                                            .TradeNo2 = kTradeId,
                                            .Timed = timed}));
  EXPECT_TRUE(ModifyEquity(t.state, Posting{.Sheet = kKey,
                                            .QTY = 100,
                                            .Price = 501,
                                            .TradeNo = 12,
                                            .TradeNo2 = kTradeId,
                                            .Timed = timed}));
  EXPECT_TRUE(ModifyOption(t.state, Posting{.Sheet = kKey,
                                            .Strike = 510,
                                            .OptionType = "CE",
                                            .QTY = -100,
                                            .Price = 7.25,
                                            .TradeNo = 13,
                                            .TradeNo2 = kTradeId,
                                            .Timed = timed}));
  reliability::WriteLines(t.folder.file("trades.txt"),
                          {"14,11,FUTSTK," + kSymbol + ",29JAN2009,0,XX," + kName +
                               ",1,N,CLI01,0,0,1,100,506,0,0,T1,,," + timed + ",0," + kTradeId,
                           "15,11,OPTSTK," + kSymbol + ",29JAN2009,500,PE," + kName +
                               ",1,N,CLI01,0,0,2,100,3.5,0,0,T1,,," + timed + ",0," + kTradeId});
  LoadTradeRecords(t.state, t.folder.file("trades.txt"));
  AddStrikeInput more;
  more.strikes = "2";
  more.priceDiff = "10";
  more.side = AddSide::Above;
  more.activeKey = kKey;
  if (auto ladder = SheetStrikeBounds(t.db, kKey)) {
    more.shownHighest = decimalText(ladder->highest);
    more.shownLowest = decimalText(ladder->lowest);
  }
  AddStrikes(t.db, more);
  AggregateGreeks(t.state, kKey);
  BuildExpenses(t.state, kKey, "SHEET", std::nullopt);
  BuildExpenses(t.state, kSymbol, "SYMBOL", std::nullopt);
  EXPECT_TRUE(SaveAllSheets(t.state));
  BackupSheets(t.state);
  RestoreSheets(t.state);
  RebuildWorkingCopies(t.state);
  CarryForwardUnits(t.state);
  UnloadLoadedTrades(t.state, "05/01/2009");
  UnloadManualTrades(t.state, "05/01/2009");

  UserPasswords users(t.db);
  ASSERT_TRUE(users.CreateFirstUser(kUser, kPassword));
  EXPECT_TRUE(users.CredentialsGood(kUser, kPassword));
  EXPECT_FALSE(users.CredentialsGood(kUser, "' OR '1'='1"));
  EXPECT_FALSE(users.CredentialsGood("' OR '1'='1", "' OR '1'='1"));
  EXPECT_FALSE(users.NameTaken("%"));
  users.ChangePassword(kUser, kPassword + "2");
  users.ChangeUserName(kUser, kUser + "2");
  EXPECT_TRUE(users.CredentialsGood(kUser + "2", kPassword + "2"));

  // The work was done on the hostile sheet; what it booked stayed under its key.
  SQLite::Statement q(t.db.sql(),
                      "SELECT COUNT(*) FROM [Track] WHERE [Sheet] = ? AND [TradeNum] = ?");
  q.bind(1, kKey);
  q.bind(2, kTradeId);
  q.executeStep();
  EXPECT_EQ(q.getColumn(0).getInt(), 5);
  DeleteSheetRows(t.state, kKey);
  for (const char* table :
       {"SheetList", "TempSheetList", "Sheets", "TempSheets", "Track", "TempTrack"}) {
    SQLite::Statement n(t.db.sql(), std::string("SELECT COUNT(*) FROM ") + bracket(table));
    n.executeStep();
    EXPECT_EQ(n.getColumn(0).getInt(), 0) << table;
  }

  ASSERT_GT(trace.texts.size(), 50u);
  for (const auto& text : trace.texts) {
    for (const char* marker : kMarkers) {
      ASSERT_EQ(text.find(marker), std::string::npos) << "a value became statement text: " << text;
    }
  }
}

// Every byte of the files under a folder.
std::string allBytes(const std::string& folder) {
  std::string out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) out += test::readFile(e.path().string());
  }
  return out;
}

TEST(Passwords, APasswordReachesNeitherTheDatabaseNorTheLogInTheClear) {
  test::TestInstallation t;
  t.log.FileName(t.folder.file("LogQUILLON2007.txt"));
  {
    UserPasswords users(t.db);
    ASSERT_TRUE(users.CreateFirstUser("admin", kPassword));
    EXPECT_FALSE(users.CredentialsGood("admin", kPassword + "x"));
    users.ChangePassword("admin", kPassword + "-new");
    // A write that fails on the way: the failure's text does not carry the password.
    t.db.exec(
        "CREATE TRIGGER [refuse] BEFORE UPDATE ON [UserPassword] BEGIN SELECT RAISE(ABORT, "
        "'disk I/O error'); END");
    try {
      users.ChangePassword("admin", kPassword + "-failed");
      ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()).find("P4ss"), std::string::npos) << e.what();
      t.log.LogError(e, "MANUALPASSWORD");
    }
    EXPECT_TRUE(users.CredentialsGood("admin", kPassword + "-new"));
  }
  // Written out to the file, the write-ahead log included.
  const std::string bytes = allBytes(t.folder.path());
  EXPECT_NE(t.logText().find("in MANUALPASSWORD"), std::string::npos);
  EXPECT_EQ(bytes.find("P4ss'w"), std::string::npos);
  SQLite::Statement q(t.db.sql(), "SELECT [Password] FROM [UserPassword]");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString().rfind("$argon2id$", 0), 0u);
}

}  // namespace
}  // namespace quillon
