// Entry point of tavo-view: hands the parameters, as the system split them, to the viewer.
// Memory running out anywhere ends with the error report, not an abort.
#include <new>

#include "textio/platform.h"
#include "view/view_run.h"

int main(int argc, char** argv) {
  try {
    return tavo::RunView(tavo::platform::CommandLineParameters(argc, argv));
  } catch (const std::bad_alloc&) {
    return tavo::ReportViewNoMemory();
  }
}
