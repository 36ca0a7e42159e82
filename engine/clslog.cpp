#include "clslog.h"

#include <SQLiteCpp/Exception.h>
#include <syslog.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "quillonerror.h"

namespace quillon {

namespace {

void systemLog(int priority, const std::string& text) {
  openlog("QUILLON2007", LOG_PID, LOG_USER);
  syslog(priority, "%s", text.c_str());
  closelog();
}

}  // namespace

clsLog::clsLog(std::string programFolder, Clock clock)
    : programFolder_(std::move(programFolder)), clock_(std::move(clock)), eventSink_(systemLog) {
  fileName_ = fallback();
}

void clsLog::setEventSink(EventSink sink) {
  if (sink) {
    eventSink_ = std::move(sink);
  } else {
    eventSink_ = systemLog;
  }
}

void clsLog::FileName(const std::string& newValue) { fileName_ = newValue; }

std::string clsLog::FileName() const { return resolve(); }

std::string clsLog::fallback() const {
  if (!programFolder_.empty() && programFolder_.back() == '/') return programFolder_ + "Log.txt";
  return programFolder_ + "/Log.txt";
}

std::string clsLog::resolve() const {
  if (fileName_.empty()) return fallback();
  std::error_code ec;
  if (std::filesystem::exists(fileName_, ec)) return fileName_;
  std::ofstream create(fileName_, std::ios::app | std::ios::binary);
  if (create.is_open()) return fileName_;
  return fallback();
}

namespace {

bool appendLine(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::app | std::ios::binary);
  if (!out.is_open()) return false;
  out << text << "\r\n";
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

void clsLog::Log(const std::string& text) const {
  const std::string path = resolve();
  if (appendLine(path, text)) return;
  // A file that exists but takes no line (no rights, a full disk): the line goes to the
  // fallback file, and when that fails too, to the system log, so that no failure goes unsaid.
  const std::string other = fallback();
  if (other != path && appendLine(other, text)) return;
  LogEvent(text, 2);
}

void clsLog::Reset() const {
  std::error_code ec;
  std::filesystem::remove(resolve(), ec);
}

std::string clsLog::stamp() const { return formatDateTime(clock_()); }

void clsLog::LogStamped(const std::string& text) const { Log(stamp() + text); }

void clsLog::LogError(const std::exception& error, const std::string& procedureName) const {
  std::string message;
  if (const auto* q = dynamic_cast<const QuillonError*>(&error)) {
    message = "Error " + std::to_string(q->number()) + ", Source = " + q->source() + ": " +
              q->description();
  } else if (const auto* s = dynamic_cast<const SQLite::Exception*>(&error)) {
    message =
        "Error " + std::to_string(s->getExtendedErrorCode()) + ", Source = SQLite: " + s->what();
  } else {
    message =
        "Error " + std::to_string(errnum::InvalidCall) + ", Source = QUILLON2007: " + error.what();
  }
  if (!procedureName.empty()) message += " in " + procedureName;
  LogStamped(" : " + message);
}

void clsLog::LogError(const std::exception_ptr& error, const std::string& procedureName) const {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    LogError(e, procedureName);
    return;
  } catch (...) {
  }
  LogStamped(
      " : Attempt to LogError Failed because invalid object type was passed to logging class");
}

void clsLog::LogEvent(const std::string& text, int eventType) const {
  int priority = LOG_INFO;
  if (eventType == 1) priority = LOG_ERR;
  if (eventType == 2) priority = LOG_WARNING;
  eventSink_(priority, text);
}

}  // namespace quillon
