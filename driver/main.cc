// Entry point: hands the parameters, as the system split them, to the driver. Nothing on the
// way to the run's memory can throw: a run that cannot get it ends with its message.
#include "driver/run.h"
#include "textio/platform.h"

int main(int argc, char** argv) {
  tavo::platform::PrepareProcess();
  tavo::platform::CommandLine commandLine;
  if (!tavo::platform::ReadCommandLine(argc, argv, commandLine)) return tavo::ReportNoMemory();
  return tavo::RunTavo(commandLine.parameters);
}
