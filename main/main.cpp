#include "engine/log.h"

int main() {
  engine::Debug::Log("pokerclient");
  return 0;
}
