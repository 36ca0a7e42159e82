/*
 * Applies the stored online settings to two timers and a TCP socket, and turns what the server
 * sends into market prices in open sheet windows. Bytes pass from the socket through buffer_,
 * which cuts them into lines, to scan, which matches quotes to the listed sheets. The price timer
 * doubles as the gate of the scan, so switching prices off stops updates even before the socket
 * has closed. SocketBusy, held in the shared state, keeps arrivals from nesting while a handler
 * pumps events.
 */
#include "pricefeed.h"

#include <QMetaObject>
#include <QTimer>
#include <optional>
#include <utility>
#include <vector>

#include "numbers.h"
#include "onlinesettings.h"
#include "quillonerror.h"
#include "shellcontext.h"

namespace quillon {
namespace {

constexpr int32_t kInvalidUseOfNull = 94;
constexpr int32_t kInvalidPropertyValue = 380;

// The timers take whole milliseconds up to 65535; the delays are whole seconds from 1 up.
constexpr int kShortestInterval = 1000;
constexpr int kLongestInterval = 65535;

// Strips spaces only; tabs and line ends stay. For "  a b " first is 2 and the last non-blank is
// 4, so 3 characters are kept.
std::string trimmedBlanks(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

[[noreturn]] void invalidUseOfNull() {
  throw QuillonError(kInvalidUseOfNull, "QUILLON2007", "Invalid use of Null");
}

[[noreturn]] void invalidPropertyValue() {
  throw QuillonError(kInvalidPropertyValue, "QUILLON2007", "Invalid property value");
}

// 1000 x the delay in seconds, as the timers take it.
int intervalOf(const std::optional<std::string>& delaySeconds) {
  if (!delaySeconds) invalidUseOfNull();
  const int32_t ms = whole(1000.0 * toNumber(*delaySeconds));
  // A delay of 65 seconds gives 65000 and passes; 66 gives 66000 and is refused.
  if (ms < kShortestInterval || ms > kLongestInterval) invalidPropertyValue();
  return ms;
}

}  // namespace

PriceFeed::PriceFeed(AppState& state, QTimer& tmrOnlineLoad, QTimer& tmrOnlinePrice,
                     std::function<bool()> sheetWindowActive, QObject* parent)
    : QObject(parent),
      state_(state),
      tmrOnlineLoad_(tmrOnlineLoad),
      tmrOnlinePrice_(tmrOnlinePrice),
      sheetWindowActive_(std::move(sheetWindowActive)) {
  connect(&Winsock1_, &QTcpSocket::readyRead, this, &PriceFeed::Winsock1_DataArrival);
  connect(&Winsock1_, &QTcpSocket::disconnected, this, &PriceFeed::onDisconnected);
  connect(&Winsock1_, &QTcpSocket::errorOccurred, this, &PriceFeed::onError);
}

// The gate keeps a reference to the main window's port, not to ctx, so that port must outlive this
// object.
PriceFeed::PriceFeed(ShellContext& ctx, QTimer& tmrOnlineLoad, QTimer& tmrOnlinePrice,
                     QObject* parent)
    : PriceFeed(
          ctx.state, tmrOnlineLoad, tmrOnlinePrice,
          [&main = ctx.main] { return main.applicationSheetWindow() != nullptr; }, parent) {}

PriceFeed::~PriceFeed() {
  // No signal of the socket may reach this object while it is being taken apart.
  Winsock1_.disconnect(this);
  Winsock1_.abort();
}

OnlineSettings PriceFeed::readSettings() { return ReadOnlineSettings(state_.db); }

void PriceFeed::CheckOnlinePrice() {
  const OnlineSettings s = readSettings();
  if (s.priceOn) {
    // The delay is checked before the timer is touched: a bad one throws with timer and connection
    // as they were.
    tmrOnlinePrice_.start(intervalOf(s.priceDelay));
    connectTo(s);
  } else {
    tmrOnlinePrice_.stop();
    ClientClose();
  }
}

void PriceFeed::CheckOnlineLoad() {
  const OnlineSettings s = readSettings();
  if (s.loadOn) {
    tmrOnlineLoad_.start(intervalOf(s.loadDelay));
  } else {
    tmrOnlineLoad_.stop();
  }
}

void PriceFeed::ClientConnect() { connectTo(readSettings()); }

void PriceFeed::connectTo(const OnlineSettings& s) {
  // A live connection is kept even when the stored address has changed; the new one is used after
  // the next close.
  if (Winsock1_.state() == QAbstractSocket::ConnectedState) return;
  if (!s.serverIp || !s.serverPort) invalidUseOfNull();
  const int32_t port = whole(*s.serverPort);
  if (port < 1 || port > 65535) invalidPropertyValue();
  // connectToHost needs an unconnected socket, and the start of a line left from the old
  // connection must not be joined to the first bytes of the new one.
  Winsock1_.abort();
  buffer_.clear();
  longLineLogged_ = false;
  Winsock1_.connectToHost(QString::fromStdString(*s.serverIp), static_cast<quint16>(port));
  state_.app.DoEvents();
}

void PriceFeed::ClientClose() {
  switch (Winsock1_.state()) {
    case QAbstractSocket::UnconnectedState:
      return;
    case QAbstractSocket::ConnectedState:
      Winsock1_.close();
      // With unsent data close() only begins closing; abort drops that data and ends the
      // connection now.
      if (Winsock1_.state() != QAbstractSocket::UnconnectedState) Winsock1_.abort();
      break;
    default:
      // An attempt still under way would otherwise connect after the switch went off.
      Winsock1_.abort();
      break;
  }
  buffer_.clear();
}

void PriceFeed::ClientSend(const std::string& sData) {
  const int s = WinsockState();
  if (s == 2 || s == 7) {
    const std::string text = trimmedBlanks(sData);
    Winsock1_.write(text.data(), static_cast<qint64>(text.size()));
  } else {
    state_.app.setStatusText(1, "Not currently connected to Server " + std::to_string(s));
  }
}

int PriceFeed::WinsockState() const {
  switch (Winsock1_.state()) {
    case QAbstractSocket::UnconnectedState:
      return 0;
    case QAbstractSocket::BoundState:
      return 1;
    case QAbstractSocket::ListeningState:
      return 2;
    case QAbstractSocket::HostLookupState:
      return 4;
    case QAbstractSocket::ConnectingState:
      return 6;
    case QAbstractSocket::ConnectedState:
      return 7;
    case QAbstractSocket::ClosingState:
      return 8;
  }
  return 9;
}

void PriceFeed::Winsock1_DataArrival() {
  // A second arrival while one is handled leaves its data with the connection.
  if (state_.SocketBusy) return;
  state_.SocketBusy = true;
  try {
    const QByteArray data = Winsock1_.readAll();
    // Fed even when the scan is gated off, so that line boundaries stay right across arrivals.
    PriceFeedBuffer::Arrival arrival =
        buffer_.append(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    if (arrival.droppedLongLine && !longLineLogged_) {
      longLineLogged_ = true;
      state_.poLog.LogStamped("Price Server : a line longer than " +
                              std::to_string(PriceFeedBuffer::kMaxLine) +
                              " bytes without CR LF was dropped");
    }
    // Lines completed while the gate is shut are dropped, not kept for a later scan.
    if (tmrOnlinePrice_.isActive() && sheetWindowActive_ && sheetWindowActive_()) {
      scan(arrival.lines);
    }
  } catch (...) {
    // Nothing is rethrown, so a failed scan still reaches the reset of SocketBusy below; left set,
    // it would turn away every later arrival.
    state_.poLog.LogError(std::current_exception(), "WINSOCKDATAARRIVAL");
  }
  state_.SocketBusy = false;
  emit arrivalHandled();

  // Data that came while the scan ran (its handler was kept out) is read now, not only when the
  // server sends again.
  if (Winsock1_.bytesAvailable() > 0 && !rerunQueued_) {
    rerunQueued_ = true;
    // Queued with this object as context: the call starts from the event loop instead of nesting
    // here, and is discarded if the object goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before reading, so that the handler can queue a further run; the bytes are
          // checked again because an ordinary arrival may have taken them meanwhile.
          rerunQueued_ = false;
          if (Winsock1_.bytesAvailable() > 0) Winsock1_DataArrival();
        },
        Qt::QueuedConnection);
  }
}

void PriceFeed::scan(const std::vector<std::string>& lines) {
  const PriceBoard board(lines);
  if (board.empty()) return;

  for (const ListedSheet& row : ListedSheets(state_.db)) {
    const std::optional<std::string> key = InstrumentKey(row.symbol, row.expiry);
    if (!key) continue;
    const PriceQuote* quote = board.find(*key);
    if (!quote) continue;
    // Looked up afresh for each row, since the events pumped for an earlier row may have closed
    // windows.
    const int32_t slot = state_.registry.FindSheetWindow(row.sheet);
    if (slot < 0) continue;
    SheetWindow* window = state_.registry.window(slot);
    if (window == nullptr || window->boolLoad) continue;
    const std::optional<double> market = readNumber(window->boxText("txtMarket"));
    // An unreadable or empty market box counts as different and is overwritten. Equal prices are
    // skipped to spare a needless store and revaluation.
    if (market && roundEven(quote->value, 2) == roundEven(*market, 2)) continue;
    window->setBoxText("txtMarket", quote->text);
    // May pump window events; the window is not touched again afterwards.
    window->txtMarket_LostFocus();
  }
}

// An unfinished line can no longer be completed once the connection has gone.
void PriceFeed::onDisconnected() { buffer_.clear(); }

// Only logs: the price timer keeps running and no new attempt starts from here.
void PriceFeed::onError(QAbstractSocket::SocketError) {
  state_.poLog.LogStamped("Price Server : " + Winsock1_.errorString().toStdString());
}

}  // namespace quillon
