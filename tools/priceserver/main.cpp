// priceserver: plays the outside price server for manual runs and tests. It listens on the
// loopback interface and pushes one line per contract to every connected client at each tick:
//
//   field 1  sequence number        field 2  instrument key ("FUTIDX  NIFTY  25JAN2007")
//   3 to 11  open, high, low, close, volume, bid, ask, bid size, ask size
//   field 12 last price             field 13 time of the tick
//
// Lines end with CR LF. Prices walk randomly around the given starting levels, or come from a
// file of ready lines (--replay). --split cuts every write at a random byte, so that lines reach
// the client in two arrivals.
//
//   priceserver --port 7001 --contract NIFTY:25/01/2007:4000 --contract SBIN:25/01/2007:1010
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTime>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "numbers.h"
#include "pricefeedbuffer.h"

namespace {

// The level is the random walk's state: each tick overwrites it with the price just sent.
struct Contract {
  std::string key;
  double level = 0;
};

// "SYMBOL:dd/mm/yyyy:level".
bool parseContract(const QString& spec, Contract& out) {
  // The date is written with slashes, so splitting at colons gives three parts; out is written
  // after all of them have been accepted.
  const QStringList parts = spec.split(':');
  if (parts.size() != 3) return false;
  const auto key = quillon::InstrumentKey(parts[0].toStdString(), parts[1].toStdString());
  const auto level = quillon::readNumber(parts[2].toStdString());
  if (!key || !level || *level <= 0) return false;
  out = {*key, *level};
  return true;
}

std::string field(double v) { return quillon::formatFixed(v, 2); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("priceserver");

  QCommandLineParser cli;
  cli.setApplicationDescription("Pushes TAB-separated price lines to every connected client.");
  cli.addHelpOption();
  const QCommandLineOption portOpt("port", "TCP port on 127.0.0.1 (0: any free port).", "port",
                                   "7001");
  const QCommandLineOption intervalOpt("interval", "Milliseconds between ticks.", "ms", "1000");
  const QCommandLineOption contractOpt("contract", "SYMBOL:dd/mm/yyyy:level, repeatable.", "spec");
  const QCommandLineOption replayOpt("replay", "Send the lines of this file, one per tick.",
                                     "file");
  const QCommandLineOption splitOpt("split", "Cut every write at a random byte.");
  const QCommandLineOption seedOpt("seed", "Seed of the random walk.", "n", "2007");
  cli.addOptions({portOpt, intervalOpt, contractOpt, replayOpt, splitOpt, seedOpt});
  cli.process(app);

  std::vector<Contract> contracts;
  for (const QString& spec : cli.values(contractOpt)) {
    Contract c;
    if (!parseContract(spec, c)) {
      std::fprintf(stderr, "priceserver: bad contract '%s' (SYMBOL:dd/mm/yyyy:level)\n",
                   qPrintable(spec));
      return 2;
    }
    contracts.push_back(c);
  }
  QStringList replay;
  if (cli.isSet(replayOpt)) {
    QFile f(cli.value(replayOpt));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
      std::fprintf(stderr, "priceserver: cannot read %s\n", qPrintable(cli.value(replayOpt)));
      return 2;
    }
    QTextStream in(&f);
    while (!in.atEnd()) replay << in.readLine();
  }
  // Reached without --contract, and also when the replay file turns out empty, so that each tick
  // has something to send.
  if (contracts.empty() && replay.isEmpty()) {
    Contract nifty;
    parseContract("NIFTY:25/01/2007:4000", nifty);
    contracts.push_back(nifty);
  }

  bool portOk = false;
  const uint port = cli.value(portOpt).toUInt(&portOk);
  // toInt gives 0 for text that is no number, so the test for less than 1 catches that as well.
  // The port is tested before it is narrowed to 16 bits, where 70000 would become 4464.
  const int interval = cli.value(intervalOpt).toInt();
  if (!portOk || port > 65535 || interval < 1) {
    std::fprintf(stderr, "priceserver: bad --port or --interval\n");
    return 2;
  }

  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
    std::fprintf(stderr, "priceserver: %s\n", qPrintable(server.errorString()));
    return 1;
  }
  // With --port 0 the system picks the port, so the one really in use is printed. The flush
  // matters when stdout is a pipe: the line would otherwise stay in the buffer while the event
  // loop runs.
  std::printf("priceserver: listening on 127.0.0.1:%u\n", server.serverPort());
  std::fflush(stdout);

  // Each QPointer turns null when its socket is deleted after a disconnect. The tick removes the
  // null ones before its loop, which dereferences every entry.
  QList<QPointer<QTcpSocket>> clients;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* c = server.nextPendingConnection()) {
      QObject::connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
      clients << c;
    }
  });

  std::mt19937 rng(cli.value(seedOpt).toUInt());
  std::normal_distribution<double> step(0.0, 0.0008);
  const bool split = cli.isSet(splitOpt);
  long sequence = 0;
  qsizetype replayAt = 0;

  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // The text is built once and sent to every client, so the walk advances once per tick however
    // many are connected. Replay lines take precedence over contracts and start again after the
    // last one.
    std::string text;
    if (!replay.isEmpty()) {
      text = replay[replayAt].toStdString() + "\r\n";
      replayAt = (replayAt + 1) % replay.size();
    } else {
      const std::string now = QTime::currentTime().toString("hh:mm:ss").toStdString();
      for (Contract& c : contracts) {
        const double open = c.level;
        // Rounds to the nearest 0.05, with 0.05 as the floor: 4000 times 1.00051 is 4002.04, times
        // 20 is 80040.8, rounded 80041, which gives 4002.05.
        c.level = std::max(0.05, std::round(c.level * (1.0 + step(rng)) * 20.0) / 20.0);
        const double high = std::max(open, c.level), low = std::min(open, c.level);
        // The number counts lines, not ticks: with two contracts the first tick sends 1 and 2. The
        // close field repeats the open, which is the previous level.
        text += std::to_string(++sequence) + "\t" + c.key + "\t" + field(open) + "\t" +
                field(high) + "\t" + field(low) + "\t" + field(open) + "\t" +
                std::to_string(1000 + rng() % 9000) + "\t" + field(c.level - 0.05) + "\t" +
                field(c.level + 0.05) + "\t" + std::to_string(50 * (1 + rng() % 20)) + "\t" +
                std::to_string(50 * (1 + rng() % 20)) + "\t" + field(c.level) + "\t" + now + "\r\n";
      }
    }
    clients.removeAll(nullptr);
    for (const auto& c : clients) {
      if (!split || text.size() < 2) {
        c->write(text.data(), static_cast<qint64>(text.size()));
        continue;
      }
      // Lies between 1 and size - 1, so neither part is empty. The draw comes from the walk's own
      // generator, so with --split the number of clients changes the prices that follow.
      const std::size_t cut = 1 + rng() % (text.size() - 1);
      c->write(text.data(), static_cast<qint64>(cut));
      c->flush();
      const std::string rest = text.substr(cut);
      // The rest follows after about a third of the interval, 334 ms at the default 1000, ahead of
      // the next tick's line. By then the client may be gone and text no longer exists, hence the
      // guarded pointer and the copied string.
      QPointer<QTcpSocket> target = c;
      QTimer::singleShot(interval / 3 + 1, [target, rest] {
        if (target) target->write(rest.data(), static_cast<qint64>(rest.size()));
      });
    }
  });
  tick.start(interval);
  return app.exec();
}
