// Entry point of tavo-view: hands the parameters, as the system split them, to the viewer.
// Its options and texts are built on the heap: memory running out there ends with the error
// report, not an abort.
#include <new>

#include "textio/platform.h"
#include "view/view_run.h"

int main(int argc, char** argv) {
  tavo::platform::PrepareProcess();
  tavo::platform::CommandLine commandLine;
  if (!tavo::platform::ReadCommandLine(argc, argv, commandLine)) {
    return tavo::ReportViewNoMemory();
  }
  try {
    return tavo::RunView(commandLine.parameters);
  } catch (const std::bad_alloc&) {
    return tavo::ReportViewNoMemory();
  }
}
