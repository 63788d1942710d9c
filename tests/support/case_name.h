// Names a parameterised test case after its parameter's `name` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace wendril::test {

struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param_info) const {
    return std::string(param_info.param.name);
  }
};

}  // namespace wendril::test
