#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ports.h"

namespace quillon::test {

// Records every message box and status text; answers message boxes from a script (OK, or the
// button's default "yes" when the script is empty).
class RecordingAppPort : public AppPort {
 public:
  // From now on a message box or an event pump while `unitOpen` answers true (a transaction or
  // savepoint is open on the database) breaks the units-of-work rule: `broken` is told what was
  // shown, the box's text or "DoEvents".
  void checkUnits(std::function<bool()> unitOpen, std::function<void(const std::string&)> broken) {
    unitOpen_ = std::move(unitOpen);
    unitRuleBroken_ = std::move(broken);
  }

  struct Box {
    std::string text;
    MsgButtons buttons;
    std::string title;
  };

  MsgAnswer MsgBox(const std::string& text, MsgButtons buttons, MsgIcon,
                   const std::string& title) override {
    checkNoUnitOpen(text);
    boxes.push_back({text, buttons, title});
    if (onMsgBox) onMsgBox();
    if (!answers.empty()) {
      const MsgAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    switch (buttons) {
      case MsgButtons::YesNo:
      case MsgButtons::YesNoCancel:
        return MsgAnswer::Yes;
      default:
        return MsgAnswer::OK;
    }
  }
  void setStatusText(int panel, const std::string& text) override {
    status[panel] = text;
    statusHistory.push_back({panel, text});
  }
  std::string statusText(int panel) const override {
    const auto it = status.find(panel);
    return it == status.end() ? std::string() : it->second;
  }
  void setBusyPointer(bool busy) override { pointerBusy = busy; }
  void DoEvents() override {
    checkNoUnitOpen("DoEvents");
    ++eventPumps;
    if (onDoEvents) onDoEvents();
  }

  std::vector<std::string> boxTexts() const {
    std::vector<std::string> t;
    for (const auto& b : boxes) t.push_back(b.text);
    return t;
  }

  std::vector<Box> boxes;
  std::deque<MsgAnswer> answers;
  std::map<int, std::string> status;
  std::vector<std::pair<int, std::string>> statusHistory;
  bool pointerBusy = false;
  int eventPumps = 0;
  std::function<void()> onDoEvents;
  std::function<void()> onMsgBox;  // runs while a box is shown

 private:
  void checkNoUnitOpen(const std::string& shown) {
    if (unitOpen_ && unitOpen_()) unitRuleBroken_(shown);
  }

  std::function<bool()> unitOpen_;
  std::function<void(const std::string&)> unitRuleBroken_;
};

// A sheet window with boxes held by name; refreshes are counted.
class FakeSheetWindow : public SheetWindow {
 public:
  explicit FakeSheetWindow(std::string sheetKey) : caption_(std::move(sheetKey)) {
    boxes["txtSymbol"] = caption_;
  }

  std::string caption() const override { return caption_; }
  void setCaption(std::string c) { caption_ = std::move(c); }
  std::string boxText(const std::string& box) const override {
    auto it = boxes.find(box);
    return it == boxes.end() ? std::string() : it->second;
  }
  void setBoxText(const std::string& box, const std::string& text) override { boxes[box] = text; }
  // Kept under the box's name, as a window shows it.
  void setAggregateBox(AggregateBox box, const std::string& text) override {
    boxes[AggregateBoxName(box)] = text;
  }
  void setTradeFolders(const std::string& f0, const std::string& f1) override {
    folder0 = f0;
    folder1 = f1;
  }
  std::string tradeFolder(int index) const override { return index == 0 ? folder0 : folder1; }
  void RefreshFlexGrids() override {
    ++refreshes;
    boolRefreshTempSheet = false;
    boolRefreshMainForm = false;
  }

  void RefreshMainForm() override { ++mainFormRefreshes; }

  std::map<std::string, std::string> boxes;
  std::string folder0, folder1;
  int refreshes = 0;
  int mainFormRefreshes = 0;

 private:
  std::string caption_;
};

}  // namespace quillon::test
