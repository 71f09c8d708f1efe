#pragma once
// A fresh host with the automation server registered, a database SAMPL with
// an administrator "admin" (password "adminpw") whose login ticket is in place,
// and COM initialised on the test's thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/late_bound.h"
#include "com/runtime.h"
#include "tavrel/automation/interfaces.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace tavrel_test {

class AutomationFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // `tv` with arguments and standard input; fails the test on a non-zero exit when `must` is set.
    tvmx_test::RunResult tv(const std::vector<std::string>& args, const std::string& input = "", bool must = true);
    // A defect with the headline; returns its id.
    std::string new_defect(const std::string& headline);

    com::Ptr<ITvApplication> application();
    // The log-on of the association server: slot 8 with eight missing arguments, then slot 9.
    com::Ptr<EktSession> log_on();

    tvmx_test::TempHost host;
};

std::string win_utf8(const std::u16string& text);
std::u16string wide(const std::string& text);
std::string text(const com::Variant& v);

// The description of the automation error a call raised ("" when it did not raise).
template <class F>
std::string error_of(F&& call) {
    try {
        call();
    } catch (const com::AutomationError& e) {
        return win_utf8(e.Description());
    }
    return {};
}
}  // namespace tavrel_test
