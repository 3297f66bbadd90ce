#pragma once
// FakeWindow: a recording window with a Controls collection, for the theme's tests.
//
// The window and its controls write every event into one shared log, in order:
//   "Controls"                      the collection read
//   "Count"                         its count read
//   "Controls(I2 0)"                a control looked up (with the index's Describe() text)
//   "b1 is Label?"                  a kind test
//   "b1.Tag?"                       a Tag read
//   "b1.BackColor = I4 12632256"    a property set (also "window.BackColor = ...")
//   "b1.Refresh"                    a Refresh call
// Sets() keeps only the property sets and Refresh calls.
//
//   auto w = std::make_shared<FakeWindow>();
//   w->Add({.name = "b1", .kinds = {kinds::kKvButton}, .tag = "Setting"});
//   PrefsCallback(Variant::Object(w), store);
//   EXPECT_EQ(w->Sets(), ...);

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "automation/dispatch.h"
#include "automation/variant.h"

namespace bt {

using EventLog = std::vector<std::string>;

struct FakeControlSetup {
  std::string name{};
  std::vector<Guid> kinds{};         // interfaces it supports
  std::optional<std::string> tag{};  // nothing: no Tag property at all
  std::set<std::string> missing{};   // properties it lacks (BackColor, Refresh, ...)
  std::vector<Guid> raisingKinds{};  // kind tests that raise instead of answering
  // A set for which this answers true raises (after it is logged with a trailing " !").
  std::function<bool(const std::string& property, const Variant& value)> rejects{};
};

class FakeControl : public DispatchObject {
 public:
  FakeControl(FakeControlSetup setup, std::shared_ptr<EventLog> log);
  bool SupportsInterface(const Guid& iid) override;

 private:
  void AddSettable(const std::string& property);
  FakeControlSetup setup_;
  std::shared_ptr<EventLog> log_;
};

class FakeWindow : public DispatchObject {
 public:
  FakeWindow();

  // Adds a control at the next index.
  void Add(FakeControlSetup setup);
  // Looking up these indices raises error 9 (the control cannot be reached).
  std::set<int32_t> unreachable;
  // Looking up these indices answers a value that is no object.
  std::set<int32_t> notObjects;
  // Reading the collection or its count raises; or the count reads as this value.
  bool controlsRaise = false;
  bool countRaises = false;
  std::optional<Variant> countValue;
  // Setting the window's own BackColor raises.
  bool backColorRaises = false;

  const EventLog& Log() const { return *log_; }
  EventLog Sets() const;
  // How many times control index was looked up.
  int Lookups(int32_t index) const;

 private:
  std::shared_ptr<EventLog> log_ = std::make_shared<EventLog>();
  std::vector<DispatchPtr> controls_;
  DispatchPtr collection_;
};

}  // namespace bt
