#pragma once
// Parameterised tests named by their cases. Without a name a case is known by its index, and
// CTest's list of tests carries the parameter as GoogleTest prints it: the raw bytes of the
// case, pointers included, different in every build. A case struct with a `const char* name`
// gets both from here:
//
//   namespace {
//   // GoogleTest finds it beside the case struct, by argument lookup, which clang-tidy misses.
//   using test::PrintTo;  // NOLINT(misc-unused-using-decls): found by argument lookup
//   struct BlurCase { const char* name; Rows in; ... };
//   INSTANTIATE_TEST_SUITE_P(Engine, EngineBlur, testing::Values(BlurCase{"HalfGoesUp", ...}),
//                            test::CaseName());
//
// A name is letters, digits and underscores and unique in its suite; GoogleTest refuses others.

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

namespace bt::test {

template <typename Case>
requires std::convertible_to<decltype(Case::name), const char*>
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace bt::test
