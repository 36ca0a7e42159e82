#pragma once

#include <QObject>
#include <QTcpSocket>
#include <functional>
#include <string>

#include "appstate.h"
#include "onlinesettings.h"
#include "pricefeedbuffer.h"

class QTimer;

namespace quillon {

struct ShellContext;

// The main window's client of the price server, `Winsock1`, and the two online switches.
//
// CheckOnlinePrice and CheckOnlineLoad apply the SETTINGS row: the price switch is the enabled
// state of tmrOnlinePrice (and opens or closes the connection), the trade-load switch the
// enabled state of tmrOnlineLoad. The timers belong to the main window; this object only starts,
// stops and sets their intervals. Every arrival of the server's stream is cut into lines and,
// while the price switch is on and a sheet window is active, each sheet whose window is open
// gets the price of its futures contract written into its market box when it differs at two
// decimals; the window's txtMarket_LostFocus then stores and revalues it.
//
// CheckOnlinePrice and CheckOnlineLoad trap nothing: a failure (an unreadable SETTINGS row, a
// delay outside 1 to 65 seconds) reaches the caller.
class PriceFeed : public QObject {
  Q_OBJECT

 public:
  // `sheetWindowActive` says whether the active window is a sheet window, the gate of the scan.
  PriceFeed(AppState& state, QTimer& tmrOnlineLoad, QTimer& tmrOnlinePrice,
            std::function<bool()> sheetWindowActive, QObject* parent = nullptr);
  // The same, gated by the main window's active child being a sheet window.
  PriceFeed(ShellContext& ctx, QTimer& tmrOnlineLoad, QTimer& tmrOnlinePrice,
            QObject* parent = nullptr);
  ~PriceFeed() override;

  // GETONLINEPRICE exactly "YES": tmrOnlinePrice on at 1000 x GETONLINEPRICEDELAY ms and
  // ClientConnect; anything else: tmrOnlinePrice off and ClientClose.
  void CheckOnlinePrice();
  // LOADONLINETRADE exactly "YES": tmrOnlineLoad on at 1000 x LOADONLINETRADEDELAY ms; else off.
  void CheckOnlineLoad();
  // Unless connected: drops any half-open attempt and starts connecting to SERVERIP:SERVERPORT
  // of the SETTINGS row. The outcome is not awaited.
  void ClientConnect();
  // Closes the connection (and abandons an attempt still under way).
  void ClientClose();
  // Sends the text, blanks at both ends removed, when connected; otherwise writes "Not currently
  // connected to Server " and the state number into status panel 1. Nothing calls it.
  void ClientSend(const std::string& sData);
  // The handler of every arrival of data, guarded by SocketBusy.
  void Winsock1_DataArrival();

  // The connection state in the classic numbering: 0 closed, 1 open, 2 listening, 4 resolving
  // host, 6 connecting, 7 connected, 8 closing.
  int WinsockState() const;
  QTcpSocket& Winsock1() { return Winsock1_; }
  // Bytes kept of an unfinished line.
  std::size_t pendingBytes() const { return buffer_.pending(); }

 signals:
  // An arrival was read (whether or not the scan ran).
  void arrivalHandled();

 private:
  OnlineSettings readSettings();
  void connectTo(const OnlineSettings& s);
  void scan(const std::vector<std::string>& lines);
  void onDisconnected();
  void onError(QAbstractSocket::SocketError error);

  AppState& state_;
  QTimer& tmrOnlineLoad_;
  QTimer& tmrOnlinePrice_;
  std::function<bool()> sheetWindowActive_;
  QTcpSocket Winsock1_;
  PriceFeedBuffer buffer_;
  bool longLineLogged_ = false;  // one log line per connection for over-long lines
  bool rerunQueued_ = false;
};

}  // namespace quillon
