// Entry point: hands the parameters, as the system split them, to the driver. Memory running
// out anywhere before the run has taken its buffers ends with the error report, not an abort.
#include <new>

#include "driver/run.h"
#include "textio/platform.h"

int main(int argc, char** argv) {
  try {
    return tavo::RunTavo(tavo::platform::CommandLineParameters(argc, argv));
  } catch (const std::bad_alloc&) {
    return tavo::ReportNoMemory();
  }
}
