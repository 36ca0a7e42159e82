// The engine parts of the charge-rate, settings, symbol master and column profile editors and of
// the workstation lock.
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "chargeseditor.h"
#include "columnprofiles.h"
#include "scriptmaster.h"
#include "settings.h"
#include "settingseditor.h"
#include "testdb.h"
#include "userpasswords.h"
#include "workstationlock.h"

namespace quillon {
namespace {

// Reads one CHARGES column straight from the database, so a test can hold the table against the
// members in t.state.rates. It takes the first row that comes back, and execAndGet throws when the
// table has none.
double stored(test::TestInstallation& t, const std::string& column) {
  return t.db.sql().execAndGet("SELECT " + bracket(column) + " FROM [CHARGES]").getDouble();
}

TEST(ChargesEditor, DefaultsThenUpdateStoreTheFractionsAndShowTheTypedTextsAgain) {
  test::TestInstallation t;
  // These values differ from everything checked below, so the expectations can pass only if
  // UpdateCharges really wrote the row. BASE, for instance, has to go from 7 to 100.
  t.db.exec("UPDATE [CHARGES] SET [TC_F] = 0.5, [IPF_F] = 0.5, [ST_F] = 0.5, [BASE] = 7");
  ChangeCharges(t.state);
  UpdateCharges(t.state, DefaultChargeBoxes());
  // 0.002 / 100, 0.0001 / 100, 12.24 / 100 (service tax: always by 100), 0.2 / 100.
  for (const auto& [column, fraction] : std::vector<std::pair<std::string, double>>{
           {"TC_F", 0.00002}, {"IPF_F", 0.000001}, {"ST_F", 0.1224}, {"STT_E_CARRYFW", 0.002}}) {
    // The fractions come from a division and may differ from the literal in the last bits, so they
    // are compared within a few units in the last place. BASE is a whole number and is compared
    // exactly.
    EXPECT_DOUBLE_EQ(stored(t, column), fraction) << column;
  }
  EXPECT_EQ(stored(t, "BASE"), 100);
  EXPECT_DOUBLE_EQ(t.state.rates.varChgTC_F, 0.00002);
  EXPECT_DOUBLE_EQ(t.state.rates.varChgIPF_F, 0.000001);
  EXPECT_EQ(t.state.rates.varChgBASE, 100);
  // Opened again: the texts as typed, not 9.999999999999999E-05.
  const ChargeBoxes shown = ChargeBoxesOf(t.state.rates);
  EXPECT_EQ(shown.base, "100");
  EXPECT_EQ(shown.rates.at("TC_F"), "0.002");
  EXPECT_EQ(shown.rates.at("IPF_F"), "0.0001");
  EXPECT_EQ(shown.rates.at("ST_F"), "12.24");
  EXPECT_EQ(shown.rates.at("STT_E_CARRYFW"), "0.2");
  // BASE has its own field and is not counted here, so a rate column added to or dropped from the
  // editor changes this number.
  EXPECT_EQ(shown.rates.size(), 40u);
}

TEST(ChargesEditor, ABaseOf1000DividesEveryRateButServiceTaxTenfoldMore) {
  test::TestInstallation t;
  ChargeBoxes boxes = DefaultChargeBoxes();
  boxes.base = "1000";
  UpdateCharges(t.state, boxes);
  EXPECT_DOUBLE_EQ(t.state.rates.varChgTC_F, 0.000002);       // 0.002 / 1000
  EXPECT_DOUBLE_EQ(t.state.rates.varChgSTT_E_SQUP, 0.00002);  // 0.02 / 1000
  EXPECT_DOUBLE_EQ(t.state.rates.varChgST_O_P, 0.1224);       // 12.24 / 100
  EXPECT_DOUBLE_EQ(stored(t, "TC_F"), 0.000002);
  // Showing a rate reverses the division with the base now in force: 0.000002 * 1000 gives 0.002
  // again. Multiplying by a fixed 100 would show 0.0002.
  EXPECT_EQ(ChargeBoxesOf(t.state.rates).rates.at("TC_F"), "0.002");
  // BASE is taken as the nearest whole number, halves to even.
  boxes.base = "100.5";
  // 100.5 lies midway between 100 and 101 and goes to the even 100; rounding halves up would give
  // 101.
  UpdateCharges(t.state, boxes);
  EXPECT_EQ(t.state.rates.varChgBASE, 100);
}

TEST(ChargesEditor, AnyBadBoxChangesNoMemberAndNoColumn) {
  // One bad input for each case. An empty column means that the base itself is the bad box;
  // otherwise the base is good and text goes into the named rate box.
  struct Case {
    const char* what;
    std::string base;
    std::string column;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"BASE 0", "0", "", ""},
      {"BASE no number", "abc", "", ""},
      {"BASE beyond 32 bits", "3000000000", "", ""},
      {"an emptied O_P box", "100", "SD_O_P", ""},
      {"a box without a number", "100", "CARRYFW_E_CARRYFW", "1,5"},
  };
  for (const Case& c : cases) {
    // A new installation for each case, so a change that slipped through in one case cannot pass
    // as the starting value of the next.
    test::TestInstallation t;
    ChangeCharges(t.state);
    const ChargeRates before = t.state.rates;
    const double tcBefore = stored(t, "TC_F");
    ChargeBoxes boxes = DefaultChargeBoxes();
    for (auto& [column, text] : boxes.rates) text = "9";  // every rate would change
    boxes.base = c.base;
    // This must follow the loop that fills in the 9s, which would otherwise overwrite the bad
    // text. The empty column is skipped because operator[] would add a rate box with no name.
    if (!c.column.empty()) boxes.rates[c.column] = c.text;
    // The whole input has to be checked before anything is assigned or written. The lines below
    // sample both sides, the members and the table, because either could be left half changed.
    EXPECT_ANY_THROW(UpdateCharges(t.state, boxes)) << c.what;
    EXPECT_EQ(t.state.rates.varChgTC_F, before.varChgTC_F) << c.what;
    EXPECT_EQ(t.state.rates.varChgTC_O_SP, before.varChgTC_O_SP) << c.what;
    EXPECT_EQ(t.state.rates.varChgBASE, before.varChgBASE) << c.what;
    EXPECT_EQ(stored(t, "TC_F"), tcBefore) << c.what;
    // In the two cases with a bad rate box the typed base is 100 as well, so there the proof rests
    // on TC_F; this line counts for the bad bases.
    EXPECT_EQ(stored(t, "BASE"), 100) << c.what;
  }
}

TEST(ChargesEditor, AStatementTheDatabaseRefusesUndoesTheWholeUpdate) {
  test::TestInstallation t;
  ChangeCharges(t.state);
  const double before = t.state.rates.varChgTC_F;
  // The trigger fires only for a statement that sets BASE, so the updates of the other columns
  // succeed first. ABORT takes back just the refused statement and keeps the earlier ones of the
  // transaction, so TC_F returns to its old value only if the update runs in one transaction and
  // rolls it back.
  t.db.exec(
      "CREATE TRIGGER refuse_base BEFORE UPDATE OF [BASE] ON [CHARGES] "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ChargeBoxes boxes = DefaultChargeBoxes();
  // Had this rate survived, TC_F would read 5 / 100 = 0.05.
  boxes.rates["TC_F"] = "5";
  EXPECT_ANY_THROW(UpdateCharges(t.state, boxes));
  EXPECT_EQ(stored(t, "TC_F"), before);  // the five class statements ran and were undone
  // The members must not run ahead of the table: a failed write leaves the old rates in use.
  EXPECT_EQ(t.state.rates.varChgTC_F, before);
}

TEST(SettingsEditor, ReadsByPositionStoresByNameAndLeavesThePortAlone) {
  test::TestInstallation t;
  SettingsRow row = ReadSettingsRow(t.db);
  EXPECT_EQ(row.paths[0], t.folder.path() + "/Trades/NSED/");
  EXPECT_EQ(row.formats[3], "mmdd");
  EXPECT_EQ(row.getOnlinePrice, "NO");
  EXPECT_EQ(row.loadOnlineTradeDelay, "5");
  EXPECT_EQ(row.serverIP, "127.0.0.1");

  // The apostrophe would end a quoted SQL literal, so this path comes back whole only if it is
  // bound or escaped.
  row.paths[1] = "/data/o'neil/Trades/";  // stored as it stands
  row.formats[0] = "ddmmyyyy";
  row.getOnlinePrice = "YES";
  row.getOnlinePriceDelay = "3";
  row.serverIP = "";
  StoreSettingsRow(t.db, row);
  // Compares the entire row, so it also shows that the emptied server address reads back as an
  // empty text and that the fields not edited kept their values.
  EXPECT_EQ(ReadSettingsRow(t.db), row);
  // The port is read directly from the table, since storing the row must leave this column as it
  // was.
  EXPECT_EQ(t.db.sql().execAndGet("SELECT [SERVERPORT] FROM [SETTINGS]").getInt(), 7001);

  // The defaults depend only on the folder passed in, not on the stored row; the folder comes
  // without a closing slash and the paths are built below it.
  const SettingsRow defaults = DefaultSettingsRow("/home/u/Q");
  EXPECT_EQ(defaults.paths[2], "/home/u/Q/Trades/BSED/");
  EXPECT_EQ(defaults.getOnlinePrice, "YES");
  EXPECT_EQ(defaults.loadOnlineTradeDelay, "1");
  // With no settings row the read throws; it does not hand back a blank row that could later be
  // stored.
  t.db.exec("DELETE FROM [SETTINGS]");
  EXPECT_ANY_THROW(ReadSettingsRow(t.db));
}

// One command run on a new installation. `changed` is checked twice: as the command's return value
// and as whether the database was written at all.
struct ScriptCase {
  const char* what;
  std::function<bool(AppState&)> command;
  // Left empty where the command must refuse before it asks anything.
  std::vector<MsgAnswer> answers;
  std::vector<std::string> boxes;  // what the user is told or asked, in order
  bool changed;
};

TEST(ScriptMaster, CommandsRefuseAskAndChangeAsTheTableOfCasesSays) {
  // The default numbers are all acceptable, so a case spells out only what it is about. The
  // commands below capture this lambda by reference, so it has to outlive the table of cases.
  auto boxes = [](std::string symbol,
                  std::array<std::string, 5> numbers = {"50", "2", "10", "10", "0"}) {
    return ScriptBoxes{std::move(symbol), std::move(numbers)};
  };
  // Symbols are matched without regard to case or outer blanks, but the messages quote them
  // exactly as typed: "wipro " gives two blanks before the closing bracket.
  const std::vector<ScriptCase> cases = {
      {"add an existing symbol, other case and blanks",
       [&](AppState& s) { return ScriptMasterAdd(s, boxes(" nifty ")); },
       {},
       {"Symbol : [ nifty ] Already Exists !"},
       false},
      {"add with a blank box",
       [&](AppState& s) {
         // The second number is a single blank, which counts as an empty box.
         return ScriptMasterAdd(s, boxes("WIPRO", {"50", " ", "1", "1", "0"}));
       },
       {},
       {"None of the Fields Can be Left Blank"},
       false},
      {"add answered No",
       [&](AppState& s) { return ScriptMasterAdd(s, boxes("wipro ")); },
       {MsgAnswer::No},
       {"Sure To Add Symbol : [ wipro  ] ?"},
       false},
      {"add answered Yes",
       [&](AppState& s) { return ScriptMasterAdd(s, boxes("wipro ")); },
       {MsgAnswer::Yes},
       {"Sure To Add Symbol : [ wipro  ] ?"},
       true},
      {"update a missing symbol",
       [&](AppState& s) { return ScriptMasterUpdate(s, boxes("ACME")); },
       {},
       {"Symbol : [ ACME ] Not Found !"},
       false},
      {"update answered Yes",
       [&](AppState& s) { return ScriptMasterUpdate(s, boxes("infy")); },
       {MsgAnswer::Yes},
       {"Sure To Update Symbol : [ infy ] ?"},
       true},
      {"delete a symbol a sheet uses",
       [&](AppState& s) { return ScriptMasterDelete(s, "nifty"); },
       {},
       {"Atleast One Sheet is Opened with Current Symbol ! Can't Delete !"},
       false},
      {"delete answered Yes",
       [&](AppState& s) { return ScriptMasterDelete(s, " TCS"); },
       {MsgAnswer::Yes},
       {"Sure To Delete Symbol : [  TCS ] ?"},
       true},
      {"delete all while a sheet exists",
       [&](AppState& s) { return ScriptMasterDeleteAll(s); },
       {},
       {"Delete All Sheets First ! Can't Delete"},
       false},
  };
  for (const ScriptCase& c : cases) {
    test::TestInstallation t;
    // This sheet on NIFTY is what makes both refused deletions refuse; TCS is used by no sheet and
    // can go.
    t.db.exec("INSERT INTO [TempSheetList] ([Sheet], [Symbol]) VALUES ('NIFTYJAN', 'NIFTY')");
    // total_changes() counts the rows inserted, updated or deleted through this connection since
    // it was opened. It is read after the INSERT above, so a difference later comes from the
    // command alone, whichever table it touched.
    const int64_t before = t.db.sql().execAndGet("SELECT total_changes()").getInt64();
    t.app.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(c.command(t.state), c.changed) << c.what;
    EXPECT_EQ(t.app.boxTexts(), c.boxes) << c.what;
    const int64_t after = t.db.sql().execAndGet("SELECT total_changes()").getInt64();
    EXPECT_EQ(after != before, c.changed) << c.what;
  }
}

TEST(ScriptMaster, AddStoresTheSymbolTrimmedInCapitalsAndDeleteAllEmptiesTheTable) {
  test::TestInstallation t;
  t.app.answers = {MsgAnswer::Yes};
  ASSERT_TRUE(ScriptMasterAdd(t.state, {"  wipro  ", {"1500", "3.5", "15", "15", "0"}}));
  // The row is looked up by its lot size so that the stored spelling of the symbol shows. SQLite
  // turns the real number into "1500.0" when joining it to text, while ScriptMasterNumbers gives
  // "1500".
  EXPECT_EQ(t.db.sql()
                .execAndGet("SELECT [Symbol] || '|' || [LotSize] FROM [ScriptMaster] "
                            "WHERE [LotSize] = 1500")
                .getString(),
            "WIPRO|1500.0");
  // Found again by every lookup, which compares the trimmed text.
  EXPECT_EQ(ScriptMasterNumbers(t.db, "Wipro")->at(0), "1500");
  EXPECT_EQ(ScriptMasterNumbers(t.db, "ACME"), std::nullopt);
  t.app.answers = {MsgAnswer::Yes};
  // The blanks around 1400 are dropped on the way into the table, and the symbol typed in small
  // letters finds the row stored in capitals.
  EXPECT_TRUE(ScriptMasterUpdate(t.state, {"wipro", {" 1400 ", "4", "16", "16", "1"}}));
  EXPECT_EQ(ScriptMasterNumbers(t.db, "WIPRO"),
            (std::array<std::string, 5>{"1400", "4", "16", "16", "1"}));
  t.app.answers = {MsgAnswer::Yes};
  EXPECT_TRUE(ScriptMasterDeleteAll(t.state));
  EXPECT_TRUE(ScriptMasterRows(t.db).rows.empty());
  // An empty table still reports its columns: the symbol and its five numbers.
  EXPECT_EQ(ScriptMasterRows(t.db).columns.size(), 6u);
}

// The sign is judged after rounding: -0.4 becomes 0 and passes, -0.6 becomes -1 and fails. The
// whole number must also fit 32 bits, so 2147483647 is the largest accepted.
TEST(ScriptMaster, NumberBoxesAcceptNumbersWhoseWholeNumberIsNotNegative) {
  for (const auto& [text, ok] : std::vector<std::pair<std::string, bool>>{{"12.5", true},
                                                                          {"-0.4", true},
                                                                          {"0", true},
                                                                          {"-0.6", false},
                                                                          {"-1", false},
                                                                          {"", false},
                                                                          {"abc", false},
                                                                          {"3000000000", false},
                                                                          {"2147483647", true}}) {
    EXPECT_EQ(scriptNumberAcceptable(text), ok) << text;
  }
}

TEST(ColumnProfiles, ListsFollowTheRulesOfLoadAddRemoveAndMove) {
  ColumnProfileLists lists;
  EXPECT_EQ(lists.available.size(), 22u);
  EXPECT_EQ(lists.available.front().text, "Exchange");
  EXPECT_TRUE(lists.selected.empty());

  // "Gone" is not available and is dropped; "Sheet" is selected twice only if listed twice.
  lists.load({"CODE\tSheet\tStrike\tC_P\tUnits", "Strike,Gone,CODE"});
  // The available columns are split at tabs and the selected ones at commas. Of the three selected
  // names two remain, in the order of the selection and not of the available list.
  ASSERT_EQ(lists.available.size(), 5u);
  ASSERT_EQ(lists.selected.size(), 2u);
  EXPECT_EQ(lists.selected[0].text, "Strike");
  EXPECT_EQ(lists.selected[1].text, "CODE");
  // Loading also marks, in the available list, the columns that are already selected.
  EXPECT_TRUE(lists.available[0].marked);   // CODE
  EXPECT_TRUE(lists.available[2].marked);   // Strike
  EXPECT_FALSE(lists.available[1].marked);  // Sheet
  EXPECT_EQ(lists.selectedText(), "Strike,CODE");

  // ADD appends the marked available columns not yet selected, unmarked.
  lists.available[1].marked = true;
  // CODE and Strike are still marked from the load but are selected already, so only Sheet is
  // appended.
  lists.add();
  ASSERT_EQ(lists.selected.size(), 3u);
  EXPECT_EQ(lists.selected[2].text, "Sheet");
  EXPECT_FALSE(lists.selected[2].marked);
  EXPECT_EQ(lists.selectedText(), "Strike,CODE");  // an unmarked column is not saved

  // REMOVE keeps CODE (whatever its case) and says so.
  lists.selected[1].text = " code ";
  ColumnProfileLists::markAll(lists.selected, true);
  // CODE is recognised after trimming and ignoring case, while the message quotes the text as it
  // stands. All three items are marked, so Strike and Sheet go and one is left.
  EXPECT_EQ(lists.remove(), std::vector<std::string>{"Can't Remove :  code "});
  ASSERT_EQ(lists.selected.size(), 1u);

  // UP and DOWN: one marked item exactly; nothing at the ends; CODE does not move itself.
  lists.load({"A\tB\tCODE\tD", "A,B,CODE,D"});
  // Loading leaves the selected items marked, all four here, so a move straight afterwards is
  // refused.
  EXPECT_EQ(lists.move(-1), "Select Only ONE Record at a Time");
  ColumnProfileLists::markAll(lists.selected, false);
  EXPECT_EQ(lists.move(+1), "Select ONE Record First");
  lists.selected[0].marked = true;
  // The mark and the current index are set together. Neither is set again before the next two
  // moves, which must still find A after it has changed places.
  lists.current = 0;
  EXPECT_EQ(lists.move(-1), std::nullopt);  // the first item does not go up
  EXPECT_EQ(lists.selected[0].text, "A");
  EXPECT_EQ(lists.move(+1), std::nullopt);
  EXPECT_EQ(lists.selected[1].text, "A");  // the mark travels with it
  EXPECT_TRUE(lists.selected[1].marked);
  EXPECT_FALSE(lists.selected[0].marked);
  // The order runs from A,B,CODE,D to B,A,CODE,D and now to B,CODE,A,D.
  EXPECT_EQ(lists.move(+1), std::nullopt);  // a neighbour may change places with CODE
  EXPECT_EQ(lists.selected[1].text, "CODE");
  EXPECT_EQ(lists.selected[2].text, "A");
  ColumnProfileLists::markAll(lists.selected, false);
  lists.selected[1].marked = true;
  lists.current = 1;
  EXPECT_EQ(lists.move(+1), "Can't Move : CODE");
}

TEST(ColumnProfiles, TheTableRowsReadAndSaveBoundToTheirObject) {
  test::TestInstallation t;
  EXPECT_TRUE(ColumnProfileObjects(t.db).empty());  // a new installation holds no profile
  // char(9) is the tab that separates available columns, the doubled quote stores Track's, and the
  // NULL stands for a profile whose selection was never saved.
  t.db.exec(
      "INSERT INTO [ColProfiles] VALUES ('NetPosition', 'A' || char(9) || 'B', NULL), "
      "('Track''s', 'X', 'X')");
  EXPECT_EQ(ColumnProfileObjects(t.db), (std::vector<std::string>{"NetPosition", "Track's"}));
  // A NULL selection reads as an empty text, so callers need not tell the two apart.
  EXPECT_EQ(ReadColumnProfile(t.db, "NetPosition")->selected, "");
  SaveColumnProfile(t.db, "Track's", "");
  EXPECT_EQ(ReadColumnProfile(t.db, "Track's")->selected, "");
  // Saving Track's must leave the other object's row alone; a name that is not in the table gives
  // nullopt, not an empty profile.
  EXPECT_EQ(ReadColumnProfile(t.db, "NetPosition")->available, "A\tB");
  EXPECT_EQ(ReadColumnProfile(t.db, "None"), std::nullopt);
}

TEST(WorkstationLock, OnlyTheLoggedInUsersPasswordUnlocks) {
  test::TestInstallation t;
  ASSERT_TRUE(UserPasswords(t.db).CreateFirstUser("trader", "Nifty#2007"));
  // The check gets a path and not the open database, so it has to open the file itself.
  const std::string path = t.db.path();
  const std::string home = t.folder.path();
  // Outer blanks are ignored in both texts and case is ignored in the user name, but the
  // password's case counts.
  EXPECT_TRUE(UnlockCredentialsGood(path, home, " Trader ", " Nifty#2007 "));
  EXPECT_FALSE(UnlockCredentialsGood(path, home, "trader", "nifty#2007"));  // exact, as at login
  EXPECT_FALSE(UnlockCredentialsGood(path, home, "trader", ""));
  EXPECT_FALSE(UnlockCredentialsGood(path, home, "other", "Nifty#2007"));
  // No database at the path: no new file is made there, and the lock stays.
  EXPECT_FALSE(UnlockCredentialsGood(home + "/Masters/none.db", home, "trader", "Nifty#2007"));
  // SQLite creates a missing file when it is opened with the create flag, so the check has to open
  // the database without it.
  EXPECT_FALSE(std::filesystem::exists(home + "/Masters/none.db"));
}

}  // namespace
}  // namespace quillon
