// The demo data sets that a test run writes once (tests/demo_data_setup.sh)
// and names in ORV_TEST_DEMO_DATA. Writing a set takes seconds under the
// sanitizers; copying one, milliseconds.
#pragma once

#include <string>

namespace TestSupport {

// Copies the run's shared set of the form ("packed" or "loose") into dir,
// without the films. False, with nothing copied, where the run has none (a
// test program started by hand): the caller writes its own.
bool CopySharedDemoData(const std::string& form, const std::string& dir);

}  // namespace TestSupport
