#pragma once
// GoogleTest helpers to run a device test over every simulated model:
//   class MyTest : public ::testing::TestWithParam<qkal::sim::SimModel> {};
//   INSTANTIATE_TEST_SUITE_P(AllModels, MyTest, qkal::sim::allSimModels(), qkal::sim::SimModelName{});
// and in the test: backend.add(qkal::sim::setupOf(GetParam())).
// Header-only: include it from test programs only (it needs gtest).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim/SimModel.h"

namespace qkal::sim {

inline auto allSimModels() { return ::testing::ValuesIn(simModels().begin(), simModels().end()); }

// Failure messages name the model instead of dumping its bytes.
inline void PrintTo(const SimModel& model, std::ostream* os) { *os << model.name; }

struct SimModelName {
  std::string operator()(const ::testing::TestParamInfo<SimModel>& info) const { return std::string(info.param.name); }
};

}  // namespace qkal::sim
