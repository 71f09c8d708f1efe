/*
 * Defines the shared host pointer and registers its environment with gtest during static
 * initialisation.
 */
#include "mxl_test_host.h"

tvmx_test::TempHost* mxl_test::HostEnvironment::host_ = nullptr;

namespace {
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new mxl_test::HostEnvironment);
}
