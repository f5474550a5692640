// Entry point: hands the parameters, as the shell split them, to the driver.
#include <string>
#include <vector>

#include "driver/run.h"

int main(int argc, char** argv) {
  return tavo::RunTavo(std::vector<std::string>(argv + 1, argv + argc));
}
