/*
 * Imitates a window and its controls, answering property sets, Tag reads and kind tests while
 * writing them to a single log. FakeWindow owns that log and hands it to its collection and to
 * each control it adds, so events from different objects keep their true order. Sets and kind
 * tests are logged before they raise, so a failed attempt still shows. The public switches are
 * looked at when a handler runs, not when the window is built, so a test can change them at any
 * point before the call they should affect.
 */
#include "fake_window.h"

#include <algorithm>

#include "automation/automation_error.h"
#include "automation/control_kinds.h"
#include "automation/conversions.h"

namespace bt {

namespace {

// An id outside the table comes back as its ToString() text, so an unexpected kind test still
// leaves a readable entry in the log.
std::string KindName(const Guid& iid) {
  const std::pair<const Guid*, const char*> names[] = {{&kinds::kCheckBox, "CheckBox"},
                                                       {&kinds::kFrame, "Frame"},
                                                       {&kinds::kTextBox, "TextBox"},
                                                       {&kinds::kComboBox, "ComboBox"},
                                                       {&kinds::kLabel, "Label"},
                                                       {&kinds::kListBox, "ListBox"},
                                                       {&kinds::kFileListBox, "FileListBox"},
                                                       {&kinds::kKvButton, "kv_button"},
                                                       {&kinds::kHProp, "HProp"}};
  for (const auto& [guid, name] : names) {
    if (*guid == iid) return name;
  }
  return iid.ToString();
}

class FakeCollection : public DispatchObject {
 public:
  FakeCollection(const std::shared_ptr<EventLog>& log, const std::function<Variant()>& count) {
    AddProperty("Count", [log, count](std::span<const Variant>) {
      // Logged before count() runs, because count() may throw and the attempt must still be
      // recorded.
      log->push_back("Count");
      return count();
    });
  }
};

}  // namespace

// A name listed in missing is never registered, so the control truly lacks it. The handlers
// capture this, so the control must stay at one address, which make_shared in FakeWindow::Add
// gives it.
FakeControl::FakeControl(FakeControlSetup setup, std::shared_ptr<EventLog> log)
    : setup_(std::move(setup)), log_(std::move(log)) {
  for (const Guid& kind : setup_.kinds) AddInterface(kind);
  for (const char* p :
       {"BackColor", "ForeColor", "Highlight", "Shadow", "Gradient", "Borderless"}) {
    if (!setup_.missing.count(p)) AddSettable(p);
  }
  if (setup_.tag) {
    AddProperty("Tag", [this](std::span<const Variant>) {
      log_->push_back(setup_.name + ".Tag?");
      return Variant::Text(*setup_.tag);
    });
  }
  if (!setup_.missing.count("Refresh")) {
    AddMethod("Refresh", [this](std::span<const Variant>) {
      log_->push_back(setup_.name + ".Refresh");
      return Variant();
    });
  }
}

// Makes a property that can be set but not read. The order in the setter matters: rejects is asked
// first so the entry can carry its mark, the entry is written, and only then does the set raise.
void FakeControl::AddSettable(const std::string& property) {
  AddProperty(
      property,
      [](std::span<const Variant>) -> Variant { throw AutomationError(kErrNotSupported); },
      [this, property](std::span<const Variant>, const Variant& value) {
        const bool reject = setup_.rejects && setup_.rejects(property, value);
        log_->push_back(setup_.name + "." + property + " = " + Describe(value) +
                        (reject ? " !" : ""));
        if (reject) throw AutomationError(kErrInvalidCall);
      });
}

bool FakeControl::SupportsInterface(const Guid& iid) {
  log_->push_back(setup_.name + " is " + KindName(iid) + "?");
  // Comes before the normal answer, so a kind listed in both kinds and raisingKinds raises.
  if (std::find(setup_.raisingKinds.begin(), setup_.raisingKinds.end(), iid) !=
      setup_.raisingKinds.end()) {
    throw AutomationError(kErrAutomation);
  }
  return DispatchObject::SupportsInterface(iid);
}

FakeWindow::FakeWindow() {
  collection_ = std::make_shared<FakeCollection>(log_, [this]() -> Variant {
    if (countRaises) throw AutomationError(kErrNotSupported);
    if (countValue) return *countValue;
    return Variant::Int32(static_cast<int32_t>(controls_.size()));
  });
  AddProperty("BackColor", nullptr, [this](std::span<const Variant>, const Variant& value) {
    log_->push_back("window.BackColor = " + Describe(value));
    if (backColorRaises) throw AutomationError(kErrNotSupported);
  });
  AddProperty("Controls", [this](std::span<const Variant> args) -> Variant {
    if (args.empty()) {
      log_->push_back("Controls");
      if (controlsRaise) throw AutomationError(kErrNotSupported);
      return Variant::Object(collection_);
    }
    log_->push_back("Controls(" + Describe(args[0]) + ")");
    const int32_t index = ToInt32(args[0]);
    // With two controls, indices 0 and 1 answer, while -1 and 2 raise the same error as an index
    // in unreachable.
    if (unreachable.count(index) || index < 0 || index >= static_cast<int32_t>(controls_.size())) {
      throw AutomationError(kErrSubscript);
    }
    if (notObjects.count(index)) return Variant::Int32(index);
    return Variant::Object(controls_[index]);
  });
}

void FakeWindow::Add(FakeControlSetup setup) {
  controls_.push_back(std::make_shared<FakeControl>(std::move(setup), log_));
}

EventLog FakeWindow::Sets() const {
  EventLog sets;
  for (const std::string& e : *log_) {
    // A refused set such as "b.Borderless = BOOL True !" is kept too, since it still contains " =
    // ".
    if (e.find(" = ") != std::string::npos || e.ends_with(".Refresh")) sets.push_back(e);
  }
  return sets;
}

int FakeWindow::Lookups(int32_t index) const {
  // Counts 16-bit lookups only: an index passed as a 32-bit integer would be logged with I4 and
  // not match.
  const std::string key = "Controls(I2 " + std::to_string(index) + ")";
  return static_cast<int>(std::count(log_->begin(), log_->end(), key));
}

}  // namespace bt
