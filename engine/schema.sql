-- QUILLON2007 database: every table, its columns in order, and the seed rows.
-- Applied once, when the database file is created; an existing file is never altered, but for the
-- two tables of the change record, which the program adds itself (engine/changerecord.cpp).
-- Column types: INTEGER is a 32-bit whole number, SMALLINT a 16-bit one, CURRENCY a number kept
-- to four decimals; the connection normalises every value written into them.

-- Permanent tables, their working copies and their backups.
CREATE TABLE [SheetList] (
  [Sheet] TEXT(50),
  [Balance] INTEGER,
  [Expense] INTEGER,
  [Market] CURRENCY,
  [CallIV] CURRENCY,
  [PutIV] CURRENCY,
  [DNeutral] INTEGER,
  [Delta] INTEGER,
  [Gamma] CURRENCY,
  [Vega] INTEGER,
  [Theta] INTEGER,
  [Rho] INTEGER,
  [Future] INTEGER,
  [Traded] CURRENCY,
  [Equity] INTEGER,
  [ETraded] CURRENCY,
  [FutR] INTEGER,
  [EquR] INTEGER,
  [CallR] INTEGER,
  [PutR] INTEGER,
  [FutU] INTEGER,
  [EquU] INTEGER,
  [CallU] INTEGER,
  [PutU] INTEGER,
  [ExpFuture] INTEGER,
  [ExpEquity] INTEGER,
  [ExpOptions] INTEGER,
  [Expiry] TEXT(50),
  [CreatedOn] TEXT(50),
  [Name] TEXT(50),
  [Below] INTEGER,
  [Above] INTEGER,
  [PriceDiff] CURRENCY,
  [IntRate] CURRENCY,
  [Days] SMALLINT,
  [Prim] INTEGER,
  [PrimR] INTEGER,
  [Stock] INTEGER,
  [Symbol] TEXT(50),
  [ExpSort] TEXT(50),
  [SPAN Margin] CURRENCY,
  [Exposure] CURRENCY,
  [Exposure Margin] CURRENCY,
  [NetBalance] INTEGER
);
CREATE TABLE [TempSheetList] (
  [Sheet] TEXT(50),
  [Balance] INTEGER,
  [Expense] INTEGER,
  [Market] CURRENCY,
  [CallIV] CURRENCY,
  [PutIV] CURRENCY,
  [DNeutral] INTEGER,
  [Delta] INTEGER,
  [Gamma] CURRENCY,
  [Vega] INTEGER,
  [Theta] INTEGER,
  [Rho] INTEGER,
  [Future] INTEGER,
  [Traded] CURRENCY,
  [Equity] INTEGER,
  [ETraded] CURRENCY,
  [FutR] INTEGER,
  [EquR] INTEGER,
  [CallR] INTEGER,
  [PutR] INTEGER,
  [FutU] INTEGER,
  [EquU] INTEGER,
  [CallU] INTEGER,
  [PutU] INTEGER,
  [ExpFuture] INTEGER,
  [ExpEquity] INTEGER,
  [ExpOptions] INTEGER,
  [Expiry] TEXT(50),
  [CreatedOn] TEXT(50),
  [Name] TEXT(50),
  [Below] INTEGER,
  [Above] INTEGER,
  [PriceDiff] CURRENCY,
  [IntRate] CURRENCY,
  [Days] SMALLINT,
  [Prim] INTEGER,
  [PrimR] INTEGER,
  [Stock] INTEGER,
  [Symbol] TEXT(50),
  [ExpSort] TEXT(50),
  [SPAN Margin] CURRENCY,
  [Exposure] CURRENCY,
  [Exposure Margin] CURRENCY,
  [NetBalance] INTEGER
);
CREATE TABLE [Backup_SheetList] (
  [Sheet] TEXT(50),
  [Balance] INTEGER,
  [Expense] INTEGER,
  [Market] CURRENCY,
  [CallIV] CURRENCY,
  [PutIV] CURRENCY,
  [DNeutral] INTEGER,
  [Delta] INTEGER,
  [Gamma] CURRENCY,
  [Vega] INTEGER,
  [Theta] INTEGER,
  [Rho] INTEGER,
  [Future] INTEGER,
  [Traded] CURRENCY,
  [Equity] INTEGER,
  [ETraded] CURRENCY,
  [FutR] INTEGER,
  [EquR] INTEGER,
  [CallR] INTEGER,
  [PutR] INTEGER,
  [FutU] INTEGER,
  [EquU] INTEGER,
  [CallU] INTEGER,
  [PutU] INTEGER,
  [ExpFuture] INTEGER,
  [ExpEquity] INTEGER,
  [ExpOptions] INTEGER,
  [Expiry] TEXT(50),
  [CreatedOn] TEXT(50),
  [Name] TEXT(50),
  [Below] INTEGER,
  [Above] INTEGER,
  [PriceDiff] CURRENCY,
  [IntRate] CURRENCY,
  [Days] SMALLINT,
  [Prim] INTEGER,
  [PrimR] INTEGER,
  [Stock] INTEGER,
  [Symbol] TEXT(50),
  [ExpSort] TEXT(50),
  [SPAN Margin] CURRENCY,
  [Exposure] CURRENCY,
  [Exposure Margin] CURRENCY,
  [NetBalance] INTEGER
);
CREATE TABLE [Sheets] (
  [Strike] CURRENCY,
  [C_P] TEXT(50),
  [Units] INTEGER,
  [Traded] CURRENCY,
  [Price] CURRENCY,
  [IV] CURRENCY,
  [Delta] CURRENCY,
  [Gamma] CURRENCY,
  [Theta] CURRENCY,
  [Vega] CURRENCY,
  [Rho] CURRENCY,
  [DVal] CURRENCY,
  [GVal] CURRENCY,
  [TVal] CURRENCY,
  [VVal] CURRENCY,
  [RVal] CURRENCY,
  [DNeutral] INTEGER,
  [GNeutral] INTEGER,
  [Sheet] TEXT(50)
);
CREATE TABLE [TempSheets] (
  [Strike] CURRENCY,
  [C_P] TEXT(50),
  [Units] INTEGER,
  [Traded] CURRENCY,
  [Price] CURRENCY,
  [IV] CURRENCY,
  [Delta] CURRENCY,
  [Gamma] CURRENCY,
  [Theta] CURRENCY,
  [Vega] CURRENCY,
  [Rho] CURRENCY,
  [DVal] CURRENCY,
  [GVal] CURRENCY,
  [TVal] CURRENCY,
  [VVal] CURRENCY,
  [RVal] CURRENCY,
  [DNeutral] INTEGER,
  [GNeutral] INTEGER,
  [Sheet] TEXT(50)
);
CREATE TABLE [Backup_Sheets] (
  [Strike] CURRENCY,
  [C_P] TEXT(50),
  [Units] INTEGER,
  [Traded] CURRENCY,
  [Price] CURRENCY,
  [IV] CURRENCY,
  [Delta] CURRENCY,
  [Gamma] CURRENCY,
  [Theta] CURRENCY,
  [Vega] CURRENCY,
  [Rho] CURRENCY,
  [DVal] CURRENCY,
  [GVal] CURRENCY,
  [TVal] CURRENCY,
  [VVal] CURRENCY,
  [RVal] CURRENCY,
  [DNeutral] INTEGER,
  [GNeutral] INTEGER,
  [Sheet] TEXT(50)
);
CREATE TABLE [Track] (
  [Dated] TEXT(20),
  [F_O] TEXT(10),
  [Strike] CURRENCY,
  [Units] INTEGER,
  [Traded] CURRENCY,
  [TradeNo] INTEGER,
  [TradeNum] TEXT(50),
  [Timed] TEXT(50),
  [DatedSort] INTEGER,
  [Units_CF] INTEGER,
  [Sheet] TEXT(50)
);
CREATE TABLE [TempTrack] (
  [Dated] TEXT(20),
  [F_O] TEXT(10),
  [Strike] CURRENCY,
  [Units] INTEGER,
  [Traded] CURRENCY,
  [TradeNo] INTEGER,
  [TradeNum] TEXT(50),
  [Timed] TEXT(50),
  [DatedSort] INTEGER,
  [Units_CF] INTEGER,
  [Sheet] TEXT(50)
);
CREATE TABLE [Backup_Track] (
  [Dated] TEXT(20),
  [F_O] TEXT(10),
  [Strike] CURRENCY,
  [Units] INTEGER,
  [Traded] CURRENCY,
  [TradeNo] INTEGER,
  [TradeNum] TEXT(50),
  [Timed] TEXT(50),
  [DatedSort] INTEGER,
  [Units_CF] INTEGER,
  [Sheet] TEXT(50)
);

CREATE UNIQUE INDEX [PrimaryKey] ON [SheetList] ([Sheet]);
CREATE UNIQUE INDEX [TempSheetList_Sheet] ON [TempSheetList] ([Sheet]);
-- Lookups of trade posting and of the loaders' duplicate test.
CREATE INDEX [TempSheets_Key] ON [TempSheets] ([Sheet], [Strike], [C_P]);
CREATE INDEX [Sheets_Sheet] ON [Sheets] ([Sheet]);
CREATE INDEX [TempTrack_Identity] ON [TempTrack] ([TradeNo], [Sheet], [Timed]);
CREATE INDEX [TempTrack_Sheet] ON [TempTrack] ([Sheet], [DatedSort]);
CREATE INDEX [TempTrack_DatedSort] ON [TempTrack] ([DatedSort]);
CREATE INDEX [Track_Sheet] ON [Track] ([Sheet]);

-- Rebuilt scratch tables.
CREATE TABLE [TempExp] (
  [DATED] TEXT,
  [BROK] CURRENCY,
  [ST] CURRENCY,
  [SD] CURRENCY,
  [TC] CURRENCY,
  [TOC] CURRENCY,
  [IPF] CURRENCY,
  [STT] CURRENCY,
  [TOT] CURRENCY,
  [Sheet] TEXT(50)
);
CREATE INDEX [Sheet] ON [TempExp] ([Sheet]);
CREATE TABLE [TempSheet] (
  [Strike] CURRENCY,
  [C_P] TEXT(20),
  [Units] INTEGER,
  [Traded] CURRENCY,
  [Price] CURRENCY,
  [IV] CURRENCY,
  [Delta] CURRENCY,
  [Gamma] CURRENCY,
  [Theta] CURRENCY,
  [Vega] CURRENCY,
  [Rho] CURRENCY,
  [DVal] CURRENCY,
  [GVal] CURRENCY,
  [TVal] CURRENCY,
  [VVal] CURRENCY,
  [RVal] CURRENCY,
  [DNeutral] INTEGER,
  [GNeutral] INTEGER,
  [Sheet] TEXT(20)
);
CREATE TABLE [NetPosition] (
  [Symbol] TEXT(50),
  [Sheet] TEXT(50),
  [Expiry] TEXT(20),
  [Strike] DOUBLE,
  [C_P] TEXT(10),
  [BuyQty] INTEGER,
  [BuyAvg] DOUBLE,
  [BuyValue] DOUBLE,
  [SellQty] INTEGER,
  [SellAvg] DOUBLE,
  [SellValue] DOUBLE,
  [NetQty] INTEGER,
  [NetAvg] DOUBLE,
  [NetValue] DOUBLE,
  [MarketPrice] DOUBLE,
  [MTMVPosition] DOUBLE,
  [MTMG_L] DOUBLE
);
CREATE TABLE [SimMin] (
  [Market] INTEGER,
  [Today] CURRENCY,
  [DN_Today] CURRENCY,
  [D_Today] CURRENCY,
  [G_Today] CURRENCY,
  [T_Today] CURRENCY,
  [V_Today] CURRENCY,
  [R_Today] CURRENCY,
  [Expiry] CURRENCY,
  [DN_Expiry] CURRENCY,
  [D_Expiry] CURRENCY,
  [G_Expiry] CURRENCY,
  [T_Expiry] CURRENCY,
  [V_Expiry] CURRENCY,
  [R_Expiry] CURRENCY,
  [Sheet] TEXT(50)
);
CREATE TABLE [TempSim] (
  [Market] INTEGER,
  [Today] CURRENCY,
  [DN_Today] CURRENCY,
  [D_Today] CURRENCY,
  [G_Today] CURRENCY,
  [T_Today] CURRENCY,
  [V_Today] CURRENCY,
  [R_Today] CURRENCY,
  [Expiry] CURRENCY,
  [DN_Expiry] CURRENCY,
  [D_Expiry] CURRENCY,
  [G_Expiry] CURRENCY,
  [T_Expiry] CURRENCY,
  [V_Expiry] CURRENCY,
  [R_Expiry] CURRENCY,
  [Sheet] TEXT(50)
);
-- SQLite keeps one name space for all indexes, so the second index named Sheet carries its table.
CREATE INDEX [TempSim_Sheet] ON [TempSim] ([Sheet]);

-- Masters.
CREATE TABLE [SETTINGS] (
  [NSEDPATH] TEXT(255),
  [NSEEPATH] TEXT(255),
  [BSEDPATH] TEXT(255),
  [BSEEPATH] TEXT(255),
  [NSEDFORMAT] TEXT(20),
  [NSEEFORMAT] TEXT(20),
  [BSEDFORMAT] TEXT(20),
  [BSEEFORMAT] TEXT(20),
  [GETONLINEPRICE] TEXT(20),
  [GETONLINEPRICEDELAY] TEXT(20),
  [LOADONLINETRADE] TEXT(20),
  [LOADONLINETRADEDELAY] TEXT(20),
  [SERVERIP] TEXT(255),
  [SERVERPORT] INTEGER
);
CREATE TABLE [CHARGES] (
  [TC_F] DOUBLE,
  [SD_F] DOUBLE,
  [IPF_F] DOUBLE,
  [TOC_F] DOUBLE,
  [STT_F] DOUBLE,
  [BROK_F] DOUBLE,
  [ST_F] DOUBLE,
  [CARRYFW_F] DOUBLE,
  [TC_O_SP] DOUBLE,
  [SD_O_SP] DOUBLE,
  [IPF_O_SP] DOUBLE,
  [TOC_O_SP] DOUBLE,
  [STT_O_SP] DOUBLE,
  [BROK_O_SP] DOUBLE,
  [ST_O_SP] DOUBLE,
  [CARRYFW_O_SP] DOUBLE,
  [TC_O_P] DOUBLE,
  [SD_O_P] DOUBLE,
  [IPF_O_P] DOUBLE,
  [TOC_O_P] DOUBLE,
  [STT_O_P] DOUBLE,
  [BROK_O_P] DOUBLE,
  [ST_O_P] DOUBLE,
  [CARRYFW_O_P] DOUBLE,
  [TC_E_SQUP] DOUBLE,
  [SD_E_SQUP] DOUBLE,
  [IPF_E_SQUP] DOUBLE,
  [TOC_E_SQUP] DOUBLE,
  [STT_E_SQUP] DOUBLE,
  [BROK_E_SQUP] DOUBLE,
  [ST_E_SQUP] DOUBLE,
  [CARRYFW_E_SQUP] DOUBLE,
  [TC_E_CARRYFW] DOUBLE,
  [SD_E_CARRYFW] DOUBLE,
  [IPF_E_CARRYFW] DOUBLE,
  [TOC_E_CARRYFW] DOUBLE,
  [STT_E_CARRYFW] DOUBLE,
  [BROK_E_CARRYFW] DOUBLE,
  [ST_E_CARRYFW] DOUBLE,
  [CARRYFW_E_CARRYFW] DOUBLE,
  [BASE] INTEGER
);
CREATE TABLE [ScriptMaster] (
  [Symbol] TEXT(50),
  [LotSize] DOUBLE,
  [ExpMargin] DOUBLE,
  [FutMargin] DOUBLE,
  [OptMargin] DOUBLE,
  [SecondLine] DOUBLE
);
CREATE UNIQUE INDEX [ScriptMaster_Symbol] ON [ScriptMaster] ([Symbol]);
CREATE TABLE [UserPassword] (
  [User] TEXT(255),
  [Password] TEXT(255)
);
CREATE TABLE [ColProfiles] (
  [Object] TEXT(255),
  [Available] TEXT,
  [Selected] TEXT
);

-- Seed rows. quillon_home() is the installation folder, given by the program while it creates the
-- file; the trade folders below it are created with the database.
INSERT INTO [SETTINGS] VALUES (
  quillon_home() || '/Trades/NSED/', quillon_home() || '/Trades/NSEE/',
  quillon_home() || '/Trades/BSED/', quillon_home() || '/Trades/BSEE/',
  'mmdd', 'mmdd', 'mmdd', 'mmdd', 'NO', '5', 'NO', '5', '127.0.0.1', 7001);

-- The default rates as entered (percent of the charged value; service tax in percent of the
-- brokerage), each divided by BASE 100 as the charge-rate editor stores them.
INSERT INTO [CHARGES] VALUES (
  0.002 / 100.0, 0.002 / 100.0, 0.0001 / 100.0, 0.0002 / 100.0, 0.017 / 100.0, 0.0, 12.24 / 100.0, 0.0,  -- F
  0.0, 0.0, 0.0, 0.0, 0.017 / 100.0, 0.0, 12.24 / 100.0, 0.0,  -- O_SP
  0.05 / 100.0, 0.002 / 100.0, 0.001 / 100.0, 0.0002 / 100.0, 0.0, 0.0, 12.24 / 100.0, 0.0,  -- O_P
  0.004 / 100.0, 0.01 / 100.0, 0.0, 0.002 / 100.0, 0.02 / 100.0, 0.0, 12.24 / 100.0, 0.0,  -- E_SQUP
  0.004 / 100.0, 0.01 / 100.0, 0.0, 0.002 / 100.0, 0.2 / 100.0, 0.0, 12.24 / 100.0, 0.0,  -- E_CARRYFW
  100);

-- Symbols, contract lot sizes and margin rates in percent (exposure, futures, options, second line).
INSERT INTO [ScriptMaster] VALUES
  ('NIFTY', 65, 2, 12, 12, 0),
  ('BANKNIFTY', 30, 2, 12, 12, 0),
  ('FINNIFTY', 60, 2, 12, 12, 0),
  ('MIDCPNIFTY', 120, 2, 12, 12, 0),
  ('RELIANCE', 500, 3.5, 15, 15, 0),
  ('HDFCBANK', 550, 3.5, 15, 15, 0),
  ('ICICIBANK', 700, 3.5, 15, 15, 0),
  ('INFY', 400, 3.5, 15, 15, 0),
  ('TCS', 175, 3.5, 15, 15, 0),
  ('SBIN', 750, 3.5, 15, 15, 0),
  ('BHARTIARTL', 475, 3.5, 15, 15, 0),
  ('AXISBANK', 625, 3.5, 15, 15, 0),
  ('KOTAKBANK', 400, 3.5, 15, 15, 0),
  ('LT', 175, 3.5, 15, 15, 0),
  ('ITC', 1600, 3.5, 15, 15, 0),
  ('HINDUNILVR', 300, 3.5, 15, 15, 0),
  ('TATAMOTORS', 800, 5, 18, 18, 0),
  ('TATASTEEL', 5500, 5, 18, 18, 0),
  ('MARUTI', 50, 3.5, 15, 15, 0),
  ('BAJFINANCE', 750, 5, 18, 18, 0);
